# Run by cpack once it has installed each component into its own folder, before it makes the
# packages (CPACK_PRE_BUILD_SCRIPTS). dpkg-shlibdeps, which CPack runs in the folders that
# hold ELF files, finds libfbdblock in the build tree but not which package provides it;
# debian/shlibs.local tells it, as in a Debian source tree. CPack removes debian/ after that
# run, so only those folders get one.
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    set(folder "${CPACK_TEMPORARY_DIRECTORY}/${component}")
    file(GLOB_RECURSE files LIST_DIRECTORIES false "${folder}/*")
    foreach(file IN LISTS files)
        if(IS_SYMLINK "${file}")
            continue()
        endif()
        file(READ "${file}" magic LIMIT 4 HEX)
        if(magic STREQUAL "7f454c46")
            file(WRITE "${folder}/debian/shlibs.local" "${CPACK_FBD_SHLIBS}\n")
            break()
        endif()
    endforeach()
endforeach()
