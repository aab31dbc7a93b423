# cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch> -DGENERATOR=<gen> -P parentlinks.cmake
# The parent's link check passes the stand-ins as they are, and fails them once a library
# that fbdviewcore links links fbdviewchild.
foreach(link "" fbdviewchild)
    file(REMOVE_RECURSE "${WORK_DIR}")
    execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/fbdview/parentlinks"
            -B "${WORK_DIR}" -G "${GENERATOR}" -DFBD_SOURCE_DIR=${SOURCE_DIR} -DLINK=${link}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(link STREQUAL "" AND NOT result EQUAL 0)
        message(FATAL_ERROR "the stand-ins without the link fail to configure:\n${err}")
    elseif(link AND (result EQUAL 0 OR NOT err MATCHES "fbdview links fbdviewchild"))
        message(FATAL_ERROR "linking ${link} was not refused:\n${out}\n${err}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
