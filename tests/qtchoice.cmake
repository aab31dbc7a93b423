# cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch> -DGENERATOR=<gen> -DQT_MAJOR=<5 or 6>
#       -DCHOICE=<-Dvariable=value> -DEXPECTED=<regex> -P qtchoice.cmake
# A block-only build that names a Qt which is not the one found must fail to configure, with
# a message that matches EXPECTED.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}"
        -DFBD_BLOCK_ONLY=ON -DFBD_QT_MAJOR=${QT_MAJOR} "${CHOICE}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${WORK_DIR}")
if(result EQUAL 0)
    message(FATAL_ERROR "configuring with ${CHOICE} succeeded:\n${out}")
endif()
string(REGEX REPLACE "[ \n]+" " " err "${err}")
if(NOT err MATCHES "${EXPECTED}")
    message(FATAL_ERROR "configuring with ${CHOICE} failed, but not with \"${EXPECTED}\":\n${err}")
endif()
