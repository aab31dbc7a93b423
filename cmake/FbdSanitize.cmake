# Instrumentation for the sanitizer and fuzz builds; applied to every target of the project.
set(FBD_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)

if(FBD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "FBD_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage feedback for libFuzzer in every library, so the plug-in module is explored too.
    # These are fuzzer-no-link's kinds but stack-depth, whose counter only libFuzzer defines
    # and which a module linked with --no-undefined therefore cannot reference.
    add_compile_options(-fsanitize-coverage=inline-8bit-counters,indirect-calls,trace-cmp,pc-table)
    set(FBD_SANITIZE ON)
endif()

if(FBD_SANITIZE)
    add_compile_options(${FBD_SANITIZER_FLAGS} -fno-omit-frame-pointer)
    add_link_options(${FBD_SANITIZER_FLAGS})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # clang links its sanitizer runtime statically into executables only; the shared one
        # lets the plug-in module resolve it at link time too.
        # The compiler names its runtime's file; it answers with the bare name when it has none.
        execute_process(COMMAND ${CMAKE_CXX_COMPILER}
                -print-file-name=libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so
            OUTPUT_VARIABLE FBD_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${FBD_ASAN_RUNTIME}" OR NOT EXISTS "${FBD_ASAN_RUNTIME}")
            message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no shared AddressSanitizer runtime "
                "libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so: install libclang-rt-14-dev")
        endif()
        get_filename_component(FBD_ASAN_RUNTIME_DIR "${FBD_ASAN_RUNTIME}" DIRECTORY)
        add_link_options(-shared-libsan "LINKER:-rpath,${FBD_ASAN_RUNTIME_DIR}")
    endif()

    # ctest reads this file before it runs any test, so every test, however it is
    # started, runs with leak detection and the suppressions for Qt's own leaks. Qt is built
    # without frame pointers: only the slow unwinder gives the stacks the suppressions match.
    set(FBD_LSAN_SUPPRESSIONS "${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp")
    file(WRITE "${PROJECT_BINARY_DIR}/sanitizer_environment.cmake"
        "set(ENV{ASAN_OPTIONS} \"detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1\")\n"
        "set(ENV{LSAN_OPTIONS} \"suppressions=${FBD_LSAN_SUPPRESSIONS}:print_suppressions=1\")\n"
        "set(ENV{UBSAN_OPTIONS} \"print_stacktrace=1:halt_on_error=1\")\n")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY
        TEST_INCLUDE_FILES "${PROJECT_BINARY_DIR}/sanitizer_environment.cmake")
endif()
