# cmake -DLIBRARY=<file> -DEXPECTED=<sym1,sym2> [-DALLOWED=<sym,...>] -P CheckExports.cmake
# Fails unless the library's dynamic symbol table defines exactly the expected functions,
# besides any of the allowed ones (what an instrumented build adds of itself).
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND nm -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "," ";" expected "${EXPECTED}")
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(found)
foreach(line IN LISTS lines)
    # Linker-made markers such as _edata and __bss_start are not exports of the code.
    if(line MATCHES " [TtWwDdBbRrVv] ([^ ]+)$")
        set(name ${CMAKE_MATCH_1})
        if(NOT name MATCHES "^(_edata|_end|__bss_start|_init|_fini)$" AND NOT name IN_LIST allowed)
            list(APPEND found ${name})
        endif()
    endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${LIBRARY} exports: ${found}\nexpected: ${expected}")
endif()
message(STATUS "exports: ${found}")
