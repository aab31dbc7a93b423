# fbd_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#              [ENVIRONMENT <VAR=value...>] [XVFB])
#
# Builds a Qt Test program and registers it with ctest. Tests run on the offscreen
# platform, so ctest needs no display. With XVFB the program is registered a second
# time as <name>_xvfb, run by xvfb-run on the xcb platform, so that what it does with
# windows is also proven in a real X server; those run one at a time (RESOURCE_LOCK xvfb).
find_program(FBD_XVFB_RUN xvfb-run)

function(fbd_add_test name)
    cmake_parse_arguments(ARG "XVFB" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt${FBD_QT_MAJOR}::Test ${ARG_LIBS})

    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}"
        TIMEOUT 300)
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()

    if(ARG_XVFB)
        if(NOT FBD_XVFB_RUN)
            message(WARNING "xvfb-run not found: ${name} runs on the offscreen platform only")
            return()
        endif()
        add_test(NAME ${name}_xvfb
            COMMAND ${FBD_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
        set_tests_properties(${name}_xvfb PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;${ARG_ENVIRONMENT}"
            LABELS "xvfb;${ARG_LABELS}"
            # xvfb-run -a takes the first display number without a lock file, so two started
            # at once may take the same one: ctest -j runs them one at a time.
            RESOURCE_LOCK xvfb
            TIMEOUT 300)
    endif()
endfunction()
