# cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DHOST_SOURCE_DIR=<sdkhost> -DGENERATOR=<gen>
#       -DCXX_COMPILER=<c++> [-DCXX_FLAGS=<flags>] -P sdkinstall.cmake
# Installs the build into a scratch prefix, builds an outside host against it with
# find_package(FbdBlock), and runs that host and the installed fbdview without any environment.
set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "${command}\nexit ${result}\n${out}\n${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(file
        lib/libfbdblock.so lib/libfbdblock.so.1
        include/fbd/cblock.h include/fbd/fbdblock_export.h
        lib/cmake/FbdBlock/FbdBlockConfig.cmake lib/cmake/FbdBlock/FbdBlockConfigVersion.cmake
        lib/cmake/FbdBlock/FbdBlockTargets.cmake
        lib/fbd/plugins/libalarmdelay.so share/fbd/translations/alarmdelay_en.qm bin/fbdview)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
# The soname carries the major version, so hosts keep working across compatible updates.
run(readelf -d "${prefix}/lib/libfbdblock.so")
if(NOT output MATCHES "SONAME[^\n]*\\[libfbdblock\\.so\\.1\\]")
    message(FATAL_ERROR "libfbdblock.so has no versioned soname:\n${output}")
endif()

run(${CMAKE_COMMAND} -S "${HOST_SOURCE_DIR}" -B "${WORK_DIR}/host" -G "${GENERATOR}"
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
run(${CMAKE_COMMAND} --build "${WORK_DIR}/host")

set(clean_env ${CMAKE_COMMAND} -E env --unset=FBD_PLUGIN_PATH --unset=LD_LIBRARY_PATH
    --unset=QT_PLUGIN_PATH)
run(${clean_env} "${WORK_DIR}/host/sdkhost")
if(NOT output STREQUAL "alarmdelay DelayTime=300\n")
    message(FATAL_ERROR "sdkhost printed: ${output}")
endif()

run(${clean_env} ldd "${prefix}/bin/fbdview")
if(NOT output MATCHES "libfbdblock\\.so\\.1 => ${prefix}/(bin/\\.\\./)?lib/libfbdblock\\.so\\.1")
    message(FATAL_ERROR "the installed fbdview does not find its library in ${prefix}/lib:\n${output}")
endif()
run(${clean_env} --unset=QT_QPA_PLATFORM "${prefix}/bin/fbdview" describe --format json --lang en)
if(NOT output MATCHES "\"plugin\":\"${prefix}/lib/fbd/plugins/libalarmdelay.so\""
   OR NOT output MATCHES "\"name\":\"Alarm Delay\"")
    message(FATAL_ERROR "the installed fbdview did not use the installed files:\n${output}")
endif()
message(STATUS "installed, built and ran a host against ${prefix}")
