# The block kit: one call makes an FBD block plug-in, one more checks it with fbdview.
#
#   fbd_add_block(<name> SOURCES <files>... [ICON <png>] [TRANSLATIONS <ts files>...]
#                 [LUPDATE_SOURCES <files or folders>...] [SOURCE_LANGUAGE <language>])
#   fbd_add_conform_test(<name> [RELAXED])
#
# LUPDATE_SOURCES names further code whose texts belong in the block's catalogues, such as
# a library of the block's own dialogs; <name>_lupdate reads it besides SOURCES.
# SOURCE_LANGUAGE is the language the texts in the code are written in (zh unless given): a
# host shows them as written for it, so it needs no catalogue. Any other than zh goes into the
# plug-in file as the section .fbd_source_language, which fbdview reads without loading the
# plug-in; a block in zh gets nothing, so its file is what Qt's tools alone make of it.
#
# <name> is the target, the plug-in file lib<name>.so, the catalogue base name
# (<name>_<language>.qm, so the .ts files are <name>_<language>.ts, with a language that
# QLocale knows, such as en or zh_CN; any other is refused) and the icon's resource
# path ":/icon/<name>.png". The plug-in is built into lib/fbd/plugins/ and its catalogues
# into share/fbd/translations/ of the build tree, as they are installed under the prefix.
#
# Expects FbdBlock_INSTALL_PLUGINDIR and FbdBlock_INSTALL_TRANSLATIONSDIR (relative to the
# prefix), FbdBlock_QT_MAJOR and FbdBlock_QT_VERSION (the Qt that blocks are built with), and
# the targets FbdBlock::fbdblock and FbdBlock::fbdview.
# Needs CMake 3.13 (target_link_options with LINKER:) and, of Qt, only Qt 5.9's CMake API:
# QtN:: targets and the qtN_ functions, none of the versionless names.
if(CMAKE_VERSION VERSION_LESS 3.13)
    message(FATAL_ERROR "the FbdBlock kit needs CMake 3.13 or newer")
endif()
include_guard(GLOBAL)
# The kit's own policies, whatever the project's cmake_minimum_required says: a project of
# Qt 5.9's era starts with 3.1.0, under which IN_LIST and more are unknown. Functions keep the
# policies they were defined with.
cmake_policy(PUSH)
cmake_policy(VERSION 3.13...3.20)
include(GNUInstallDirs)

set(_fbd_kit_dir "${CMAKE_CURRENT_LIST_DIR}")
# --no-undefined, the version script, --hash-style and the check of the exports with nm -D
# are for ELF linkers behind GCC or Clang (GNU ld, gold, lld); MSVC, MinGW and macOS take
# none of them.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE AND NOT WIN32 AND NOT CYGWIN)
    set(_fbd_elf_linker TRUE)
else()
    set(_fbd_elf_linker FALSE)
endif()
if(APPLE)
    set(_fbd_origin "@loader_path")
else()
    set(_fbd_origin "$ORIGIN")
endif()

# Sets <out> to the languages that QLocale does not know, as the Qt that blocks are built with
# answers. The answers are cached per Qt version and language.
function(_fbd_unknown_languages out)
    set(unknown)
    set(ask)
    set(qt_version "${Qt${FbdBlock_QT_MAJOR}Core_VERSION}")
    foreach(language IN LISTS ARGN)
        if(NOT DEFINED "_FBD_LANGUAGE_${qt_version}_${language}")
            list(APPEND ask "${language}")
        elseif(NOT _FBD_LANGUAGE_${qt_version}_${language})
            list(APPEND unknown "${language}")
        endif()
    endforeach()
    if(ask AND CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
        message(STATUS "Cross-compiling: the names of the catalogues ${ask} are not checked")
    elseif(ask)
        # The oldest standard the Qt takes, so that a host's older compiler manages it too.
        if(FbdBlock_QT_MAJOR EQUAL 5)
            set(standard 11)
        else()
            set(standard 17)
        endif()
        try_run(ran compiled "${CMAKE_BINARY_DIR}/CMakeFiles/fbd_languages"
            "${_fbd_kit_dir}/FbdLanguageCheck.cpp"
            CXX_STANDARD ${standard}
            LINK_LIBRARIES Qt${FbdBlock_QT_MAJOR}::Core
            COMPILE_OUTPUT_VARIABLE compile_output
            RUN_OUTPUT_VARIABLE known
            ARGS ${ask})
        if(NOT compiled OR NOT ran EQUAL 0)
            message(FATAL_ERROR "could not ask QLocale about the languages ${ask}:\n${compile_output}")
        endif()
        string(REPLACE "\n" ";" known "${known}")
        foreach(language IN LISTS ask)
            if(language IN_LIST known)
                set("_FBD_LANGUAGE_${qt_version}_${language}" ON CACHE INTERNAL "")
            else()
                set("_FBD_LANGUAGE_${qt_version}_${language}" OFF CACHE INTERNAL "")
                list(APPEND unknown "${language}")
            endif()
        endforeach()
    endif()
    set(${out} "${unknown}" PARENT_SCOPE)
endfunction()

# Sets <out> to the kit's catalogue checker (FbdLanguageCheck.cpp), built once per build
# tree for the Qt that blocks are built with; empty when it cannot run here.
function(_fbd_catalogue_checker out)
    set(checker "${CMAKE_BINARY_DIR}/CMakeFiles/fbd_catalogue_check/FbdLanguageCheck${CMAKE_EXECUTABLE_SUFFIX}")
    if(NOT EXISTS "${checker}" AND NOT (CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR))
        if(FbdBlock_QT_MAJOR EQUAL 5)
            set(standard 11)
        else()
            set(standard 17)
        endif()
        try_compile(compiled "${CMAKE_BINARY_DIR}/CMakeFiles/fbd_catalogue_check/build"
            "${_fbd_kit_dir}/FbdLanguageCheck.cpp"
            CXX_STANDARD ${standard}
            LINK_LIBRARIES Qt${FbdBlock_QT_MAJOR}::Core
            OUTPUT_VARIABLE compile_output
            COPY_FILE "${checker}")
        if(NOT compiled)
            message(FATAL_ERROR "could not build the kit's catalogue check:\n${compile_output}")
        endif()
    endif()
    if(EXISTS "${checker}")
        set(${out} "${checker}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

function(fbd_add_block name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "ICON;SOURCE_LANGUAGE"
        "SOURCES;TRANSLATIONS;LUPDATE_SOURCES")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "fbd_add_block(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "fbd_add_block(${name}): SOURCES is required")
    endif()
    if(NOT name MATCHES "^[A-Za-z][A-Za-z0-9_]*$")
        message(FATAL_ERROR "fbd_add_block(${name}): a block name is letters, digits and _")
    endif()

    find_package(Qt${FbdBlock_QT_MAJOR} ${FbdBlock_QT_VERSION} REQUIRED COMPONENTS Core Gui Widgets)
    set(sources ${ARG_SOURCES})
    set(source_language zh)
    if(ARG_SOURCE_LANGUAGE)
        set(source_language "${ARG_SOURCE_LANGUAGE}")
        if(NOT source_language MATCHES "^[A-Za-z]+(_[A-Za-z]+)?$")
            message(FATAL_ERROR
                "fbd_add_block(${name}): SOURCE_LANGUAGE ${source_language} is no language name")
        endif()
        _fbd_unknown_languages(unknown "${source_language}")
        if(unknown)
            message(FATAL_ERROR
                "fbd_add_block(${name}): SOURCE_LANGUAGE ${source_language} is no language "
                "that Qt knows; give an ISO 639 code such as en or zh")
        endif()
    endif()

    if(ARG_ICON)
        get_filename_component(icon "${ARG_ICON}" ABSOLUTE)
        if(NOT EXISTS "${icon}")
            message(FATAL_ERROR "fbd_add_block(${name}): no icon ${icon}")
        endif()
        # A resource of its own per block; rcc registers it when the plug-in is loaded.
        set(qrc "${CMAKE_CURRENT_BINARY_DIR}/${name}_icon.qrc")
        file(WRITE "${qrc}.in"
            "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/icon\">\n"
            "        <file alias=\"${name}.png\">${icon}</file>\n    </qresource>\n</RCC>\n")
        configure_file("${qrc}.in" "${qrc}" COPYONLY)
        list(APPEND sources "${qrc}")
    endif()

    if(NOT source_language MATCHES "^zh(_|$)")
        if(_fbd_elf_linker)
            # Const data in a section of its own, which no code refers to and nothing exports:
            # the metadata, the meta-object and the exports stay as Qt writes them.
            set(language_source "${CMAKE_CURRENT_BINARY_DIR}/${name}_sourcelanguage.cpp")
            file(WRITE "${language_source}.in"
                "// Made by fbd_add_block: the language of the block's source texts, which hosts\n"
                "// read from the file without loading it.\n"
                "__attribute__((used, section(\".fbd_source_language\"))) static const char\n"
                "        fbd_source_language[] = \"${source_language}\";\n")
            configure_file("${language_source}.in" "${language_source}" COPYONLY)
            list(APPEND sources "${language_source}")
        else()
            message(WARNING "fbd_add_block(${name}): SOURCE_LANGUAGE is recorded in ELF files "
                "only; hosts here take the block's texts for zh")
        endif()
    endif()

    add_library(${name} MODULE ${sources})
    target_link_libraries(${name} PRIVATE FbdBlock::fbdblock
        Qt${FbdBlock_QT_MAJOR}::Core Qt${FbdBlock_QT_MAJOR}::Gui Qt${FbdBlock_QT_MAJOR}::Widgets)
    # From the full folders: CMAKE_INSTALL_LIBDIR may be absolute, such as <prefix>/lib64.
    file(RELATIVE_PATH plugin_to_lib
        "${CMAKE_INSTALL_PREFIX}/${FbdBlock_INSTALL_PLUGINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
    set_target_properties(${name} PROPERTIES
        PREFIX "lib"
        AUTOMOC ON
        AUTOUIC ON
        AUTORCC ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        # A generator expression, so that multi-config generators add no Debug/ or Release/:
        # the build tree stays laid out as installed.
        LIBRARY_OUTPUT_DIRECTORY "$<1:${CMAKE_BINARY_DIR}/${FbdBlock_INSTALL_PLUGINDIR}>"
        # Installed, the framework library is in the prefix's library folder.
        INSTALL_RPATH "${_fbd_origin}/${plugin_to_lib}"
    )
    if(_fbd_elf_linker)
        # A plug-in exports its two entry points and nothing else. Hidden visibility hides the
        # block's own code; the version script also hides the copies of Qt's inline functions
        # that an unoptimised build keeps.
        set(version_script "${_fbd_kit_dir}/fbdblock_exports.map")
        target_link_options(${name} PRIVATE "LINKER:--no-undefined" "LINKER:--version-script=${version_script}")
        # Cheaper to load: no library the plug-in does not use, and an optimised, GNU-hashed
        # symbol table.
        target_link_options(${name} PRIVATE "LINKER:--as-needed" "LINKER:-O1" "LINKER:--hash-style=gnu")
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${version_script}")

        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DLIBRARY=$<TARGET_FILE:${name}>"
                    "-DQT_MAJOR=${FbdBlock_QT_MAJOR}"
                    -P "${_fbd_kit_dir}/CheckExports.cmake"
            COMMENT "Checking the exports of ${name}"
            VERBATIM)
    endif()

    install(TARGETS ${name} LIBRARY DESTINATION "${FbdBlock_INSTALL_PLUGINDIR}")

    if(ARG_TRANSLATIONS)
        find_package(Qt${FbdBlock_QT_MAJOR} ${FbdBlock_QT_VERSION} REQUIRED COMPONENTS LinguistTools)
        set(ts_files)
        set(languages)
        foreach(ts IN LISTS ARG_TRANSLATIONS)
            get_filename_component(ts "${ts}" ABSOLUTE)
            get_filename_component(ts_name "${ts}" NAME_WE)
            if(NOT ts_name MATCHES "^${name}_([A-Za-z]+(_[A-Za-z]+)?)$")
                message(FATAL_ERROR
                    "fbd_add_block(${name}): ${ts} must be named ${name}_<language>.ts")
            endif()
            list(APPEND languages "${CMAKE_MATCH_1}")
            set_source_files_properties("${ts}" PROPERTIES
                OUTPUT_LOCATION "${CMAKE_BINARY_DIR}/${FbdBlock_INSTALL_TRANSLATIONSDIR}")
            list(APPEND ts_files "${ts}")
        endforeach()
        # A host looks a catalogue up by its language's names, as QTranslator::load does;
        # under a name that is no language, such as _cn, it is never loaded.
        _fbd_unknown_languages(unknown ${languages})
        foreach(language IN LISTS unknown)
            message(FATAL_ERROR
                "fbd_add_block(${name}): ${name}_${language}.ts is named for the language "
                "\"${language}\", which Qt does not know (QLocale(\"${language}\") is the C "
                "locale), so no host would ever load its catalogue. Name it with an ISO 639 "
                "language code, and a territory if you need one: ${name}_zh.ts or "
                "${name}_zh_CN.ts for Chinese, ${name}_en.ts for English.")
        endforeach()
        # The texts the catalogues are made from.
        set(texts)
        foreach(source IN LISTS ARG_SOURCES ARG_LUPDATE_SOURCES)
            get_filename_component(source "${source}" ABSOLUTE)
            if(IS_DIRECTORY "${source}" OR source MATCHES "\\.(cpp|cxx|cc|h|hpp|ui)$")
                list(APPEND texts "${source}")
            endif()
        endforeach()
        get_target_property(lupdate Qt${FbdBlock_QT_MAJOR}::lupdate IMPORTED_LOCATION)
        # A new block names a catalogue before anyone has written it. lupdate makes it from
        # the code's texts, untranslated, so that the first build works; an existing
        # catalogue is never rewritten here.
        foreach(ts IN LISTS ts_files)
            if(NOT EXISTS "${ts}")
                message(STATUS "fbd_add_block(${name}): making ${ts} from the code's texts; "
                    "translate it, for example with Qt Linguist")
                execute_process(COMMAND "${lupdate}" -locations relative -no-obsolete
                        -source-language "${source_language}" ${texts} -ts "${ts}"
                    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
                if(NOT result EQUAL 0 OR NOT EXISTS "${ts}")
                    message(FATAL_ERROR "fbd_add_block(${name}): lupdate could not make ${ts}: "
                        "${error}")
                endif()
            endif()
        endforeach()
        if(FbdBlock_QT_MAJOR EQUAL 5)
            qt5_add_translation(qm_files ${ts_files})
        else()
            qt6_add_translation(qm_files ${ts_files})
        endif()
        add_custom_target(${name}_translations ALL DEPENDS ${qm_files})
        add_dependencies(${name} ${name}_translations)
        install(FILES ${qm_files} DESTINATION "${FbdBlock_INSTALL_TRANSLATIONSDIR}")

        # Refreshing the .ts files from the code is explicit; a build never rewrites them.
        add_custom_target(${name}_lupdate
            COMMAND "${lupdate}" -locations relative -no-obsolete
                    -source-language "${source_language}" ${texts} -ts ${ts_files}
            WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
            COMMENT "Refreshing the translation sources of ${name}"
            VERBATIM)

        # The catalogue test: the texts of the code go into a scratch file, never into the
        # author's .ts files, and each .ts must hold them all, finished, and no other.
        _fbd_catalogue_checker(checker)
        if(checker)
            add_test(NAME ${name}_catalogues
                COMMAND "${checker}" --catalogues ${name} "${lupdate}" "${source_language}"
                        "${CMAKE_CURRENT_BINARY_DIR}/${name}_catalogues_scratch.ts"
                        ${ts_files} -- ${texts})
            set_tests_properties(${name}_catalogues PROPERTIES LABELS "catalogues" TIMEOUT 300)
        endif()
    endif()
endfunction()

# A ctest case <name>_conform that runs fbdview conform --strict on the built plug-in: a
# warn fails it as a FAIL does, unless RELAXED is given. Its neighbours, for the check that no
# two blocks share a type key, are those a host beside it finds: the blocks in the plug-in
# folder of the build tree, those installed in the SDK's plug-in folder, and those of the
# folders in FBD_PLUGIN_PATH as ctest runs (where CMake 3.22 adds to the environment; older
# CMake takes FBD_PLUGIN_PATH as it was when the project was configured).
function(fbd_add_conform_test name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "RELAXED" "" "")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR
            "fbd_add_conform_test(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT TARGET ${name})
        message(FATAL_ERROR "fbd_add_conform_test(${name}): no such target; call fbd_add_block first")
    endif()
    set(strict --strict)
    if(ARG_RELAXED)
        set(strict)
    endif()
    add_test(NAME ${name}_conform
        COMMAND FbdBlock::fbdview conform ${strict} "$<TARGET_FILE:${name}>")
    set(folders "$<TARGET_FILE_DIR:${name}>")
    # Installed blocks; the build of FbdBlock itself has none installed yet.
    if(FbdBlock_PLUGIN_DIR)
        string(APPEND folders ":${FbdBlock_PLUGIN_DIR}")
    endif()
    if(CMAKE_VERSION VERSION_LESS 3.22)
        if(DEFINED ENV{FBD_PLUGIN_PATH})
            string(APPEND folders ":$ENV{FBD_PLUGIN_PATH}")
        endif()
        set(plugin_path "FBD_PLUGIN_PATH=${folders}")
    else()
        set_tests_properties(${name}_conform PROPERTIES
            ENVIRONMENT_MODIFICATION "FBD_PLUGIN_PATH=path_list_prepend:${folders}")
        set(plugin_path)
    endif()
    set_tests_properties(${name}_conform PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${plugin_path}"
        LABELS "conform"
        TIMEOUT 300)
endfunction()

cmake_policy(POP)
