# cmake -DPROGRAM=<fbdview> -P parentlibraries.cmake
# The parent links Qt Core alone: of Qt nothing else and nothing of the block framework, so
# that it starts fast and has nothing with which a plug-in's code could run in it.
execute_process(COMMAND readelf -d "${PROGRAM}"
    RESULT_VARIABLE result OUTPUT_VARIABLE dynamic ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf -d ${PROGRAM}: exit ${result}\n${error}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
set(qt_core FALSE)
foreach(line IN LISTS needed)
    string(REGEX REPLACE ".*\\[(.*)\\].*" "\\1" library "${line}")
    if(library MATCHES "^libQt[0-9]+Core\\.so")
        set(qt_core TRUE)
    elseif(library MATCHES "^libQt|^libfbdblock")
        message(FATAL_ERROR "${PROGRAM} needs ${library}; it may need Qt Core alone")
    endif()
endforeach()
if(NOT qt_core)
    message(FATAL_ERROR "${PROGRAM} does not need Qt Core: is it fbdview?\n${dynamic}")
endif()
