# Debian packages, made by CPack's DEB generator from a build configured for /usr:
#
#   cmake -S . -B build-deb -DCMAKE_INSTALL_PREFIX=/usr -DFBD_PACKAGE_MAINTAINER="Name <address>"
#   cmake --build build-deb && (cd build-deb && cpack -G DEB)
#
# One package per install component: Runtime is libfbdblock1, Development libfbdblock-dev
# (headers, the CMake package with the kit, the test helper), alarmdelay the block's plug-in
# and catalogues, fbdview the program.

# The packages are of the whole tree on Qt 5, and need dpkg-shlibdeps' private folders
# (CMake 3.20): without them, what links libfbdblock would lose its dependency on libfbdblock1.
if(NOT TARGET fbdblock OR NOT TARGET fbdview)
    return()
endif()
# Packages of a Qt 6 build would need names of their own: their libfbdblock1 is another ABI.
if(NOT FBD_QT_MAJOR STREQUAL "5")
    return()
endif()
if(CMAKE_VERSION VERSION_LESS 3.20)
    message(STATUS "Debian packages need CMake 3.20 or newer; cpack -G DEB is not set up")
    return()
endif()

set(FBD_PACKAGE_MAINTAINER "FBD packager <fbd-packager@example.org>" CACHE STRING
    "The Maintainer field of the Debian packages: a name and an e-mail address")

set(fbd_deb_dir "${PROJECT_BINARY_DIR}/debian")
set(fbd_deb_release 1)
set(fbd_deb_version "${PROJECT_VERSION}-${fbd_deb_release}")

set(CPACK_COMPONENTS_ALL Runtime Development alarmdelay fbdview)
# The library's package is named after its soname, libfbdblock.so.<major>.
set(fbd_runtime_package libfbdblock${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${fbd_runtime_package})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libfbdblock-dev)
set(CPACK_DEBIAN_ALARMDELAY_PACKAGE_NAME fbd-block-alarmdelay)
set(CPACK_DEBIAN_FBDVIEW_PACKAGE_NAME fbdview)

# The changelog names the version it describes, so a new version needs a new entry.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in" fbd_changelog_top LIMIT_COUNT 1)
if(NOT fbd_changelog_top MATCHES "\\(${fbd_deb_version}\\)")
    message(FATAL_ERROR "cmake/debian/changelog.in has no entry for ${fbd_deb_version} on top")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in" "${fbd_deb_dir}/changelog.Debian"
    @ONLY)

# The copyright file carries LICENSE as a Debian license paragraph: indented, "." for a blank.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" fbd_license)
if(NOT fbd_license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "LICENSE has no copyright line followed by the licence text")
endif()
set(fbd_copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" fbd_license_paragraph)
string(REGEX REPLACE "\n\n" "\n.\n" fbd_license_paragraph "${fbd_license_paragraph}")
string(REPLACE "\n" "\n " fbd_license_paragraph " ${fbd_license_paragraph}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in" "${fbd_deb_dir}/copyright" @ONLY)

# Compressed as Debian compresses: no name and no time stamp (gzip -n), so a rebuild makes
# the same file. The page is copied with configure_file, so that a change to it reconfigures
# the build.
configure_file("${PROJECT_SOURCE_DIR}/tools/fbdview/fbdview.1" "${fbd_deb_dir}/fbdview.1" COPYONLY)
foreach(file changelog.Debian fbdview.1)
    execute_process(COMMAND gzip -9nkf "${fbd_deb_dir}/${file}" RESULT_VARIABLE fbd_gzip_result)
    if(NOT fbd_gzip_result EQUAL 0)
        message(FATAL_ERROR "gzip -9n ${fbd_deb_dir}/${file} failed: ${fbd_gzip_result}")
    endif()
endforeach()
install(FILES "${fbd_deb_dir}/fbdview.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
    COMPONENT fbdview)

# Each package's own copyright and changelog go only into the packages; a plain cmake
# --install of the whole build leaves them out.
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    install(FILES "${fbd_deb_dir}/copyright" "${fbd_deb_dir}/changelog.Debian.gz"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}"
        COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# qmake also looks for features in its Qt's own mkspecs/features/: a file there that includes
# the SDK's fbdblock.prf lets CONFIG += fbdblock work without QMAKEFEATURES.
get_target_property(fbd_qmake Qt5::qmake IMPORTED_LOCATION)
execute_process(COMMAND "${fbd_qmake}" -query QT_HOST_DATA
    OUTPUT_VARIABLE fbd_qt_data OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE fbd_qmake_result)
file(RELATIVE_PATH fbd_qt_features "${CMAKE_INSTALL_PREFIX}" "${fbd_qt_data}/mkspecs/features")
if(fbd_qmake_result EQUAL 0 AND fbd_qt_data AND NOT fbd_qt_features MATCHES "^\\.\\.")
    file(WRITE "${fbd_deb_dir}/fbdblock.prf"
        "# The FBD block SDK's qmake feature, from libfbdblock-dev.\n"
        "include(${CMAKE_INSTALL_FULL_LIBDIR}/fbd/qmake/fbdblock.prf)\n")
    install(FILES "${fbd_deb_dir}/fbdblock.prf" DESTINATION "${fbd_qt_features}"
        COMPONENT Development EXCLUDE_FROM_ALL)
else()
    message(STATUS "Qt's mkspecs/features (${fbd_qt_data}) is not under ${CMAKE_INSTALL_PREFIX}: "
        "the -dev package's fbdblock.prf is found only through QMAKEFEATURES")
endif()

# The block author's guide and the example block, in the SDK package's documentation.
set(fbd_dev_doc "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}")
install(FILES "${PROJECT_SOURCE_DIR}/docs/writing-a-block.md" DESTINATION "${fbd_dev_doc}"
    COMPONENT Development EXCLUDE_FROM_ALL)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/pulse_counter" DESTINATION "${fbd_dev_doc}/examples"
    COMPONENT Development EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${fbd_deb_release})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FBD_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
# Debian's modes whatever the umask of the build and the modes of the files in git.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The library's shlibs: a block or host built against this version runs on any later one of
# the same soname.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Dependencies on shared libraries come from dpkg-shlibdeps. It finds libfbdblock only in the
# build tree, and learns its package only from a shlibs.local with the same line as the
# shlibs file. Without either, it would silently leave out the dependency on libfbdblock1.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/${FBD_RELATIVE_LIBDIR}")
set(CPACK_FBD_SHLIBS
    "libfbdblock ${PROJECT_VERSION_MAJOR} ${fbd_runtime_package} (>= ${fbd_deb_version})")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian/shlibslocal.cmake")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_LIST_DIR}/debian/triggers")

# The SDK's package file finds the Qt it was built with, its kit compiles catalogues, and its
# targets include fbdview, which the kit's conform test runs.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime fbdview)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "qtbase5-dev (>= ${FbdBlock_QT_BUILT_VERSION}), qttools5-dev (>= ${FbdBlock_QT_BUILT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_ALARMDELAY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FBDVIEW_PACKAGE_SECTION devel)

# Each package has its own synopsis, the first line of its description; left set, the
# project's description would be put in front of every one.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "block framework library for FBD editors
The shared library that function block diagram (FBD) block plug-ins and
their hosts build on: the block base class CBlock, its ports and
parameters, and the plug-in interface FBD Interface/1.0.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "block framework for FBD editors - development files
Headers of the FBD block framework library, the CMake package FbdBlock
with the block kit (fbd_add_block, fbd_add_conform_test), the qmake
feature fbdblock.prf and a test helper for block dialogs: what a host or
a new block plug-in is built with. The guide to writing a block and an
example block are in its documentation folder.")
set(CPACK_DEBIAN_ALARMDELAY_DESCRIPTION "alarm delay block for FBD editors
A block plug-in that adds the alarm delay block (alarmdelay) to function
block diagram editors that load FBD block plug-ins: its ports, its delay
time and filter parameters, their check, its icon and two configuration
dialogs, with an English catalogue.")
set(CPACK_DEBIAN_FBDVIEW_DESCRIPTION "reference host for FBD block plug-ins
fbdview loads FBD block plug-ins as a function block diagram editor does.
It lists and describes the blocks found, checks parameter values, opens a
block's editor, renders its icon and dialogs, and checks plug-ins against
the host contract, each call into a plug-in in a child process.")

include(CPack)
