# cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DHOST_SOURCE_DIR=<sdkhost>
#       -DEXAMPLE_SOURCE_DIR=<example block> -DGENERATOR=<gen> -DCXX_COMPILER=<c++>
#       -DCTEST=<ctest> -DKIT_SOURCE_DIR=<kit blocks> -DOLD_CMAKE_SOURCE_DIR=<oldcmake>
#       -DQMAKE=<qmake> -DQT_MAJOR=<5 or 6> -DPLUGIN_LOADING_TEST=<tst_pluginloading>
#       -DNEW_BLOCK_SOURCE_DIR=<newblock> [-DCXX_FLAGS=<flags>] [-DSTEP=oldcmake|qmake|newblock]
#       -P sdkinstall.cmake
# Installs the build into a scratch prefix, runs the plug-in's loading test on the installed
# plug-in, builds an outside host against it with
# find_package(FbdBlock), and runs that host and the installed fbdview without any
# environment. Then builds the example block on the installed kit as its author would, runs
# its tests (conform among them), installs it into the same prefix, and asks the installed
# fbdview for both blocks in English. Last, builds the blocks with a mistake each on the
# installed kit, into <scratch>/kit, for tst_kit to run their conform tests.
# The steps build the example twice more on that prefix: by a project that starts with
# cmake_minimum_required(VERSION 3.1.0) (oldcmake), and with qmake and the installed
# fbdblock.prf (qmake), each checked by the strict conform test; the qmake step also builds
# kit_english, a block in English, with FBD_SOURCE_LANGUAGE. The step newblock builds the
# README's project file for a first block.
set(prefix "${WORK_DIR}/prefix")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "${command}\nexit ${result}\n${out}\n${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

set(outside_project -G "${GENERATOR}" -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_MODULE_LINKER_FLAGS=${CXX_FLAGS}")
set(clean_env ${CMAKE_COMMAND} -E env --unset=FBD_PLUGIN_PATH --unset=LD_LIBRARY_PATH
    --unset=QT_PLUGIN_PATH)

# -DSTEP=oldcmake and -DSTEP=qmake build the example once more on the prefix that the first
# step installed, each as a test of its own that can run beside the others.
if(STEP STREQUAL "oldcmake")
    # Qt 5.9's era: a project with the policies of CMake 3.1.0.
    run(${CMAKE_COMMAND} -S "${OLD_CMAKE_SOURCE_DIR}" -B "${WORK_DIR}/oldcmake" ${outside_project}
        -DEXAMPLE_DIR=${EXAMPLE_SOURCE_DIR})
    run(${CMAKE_COMMAND} --build "${WORK_DIR}/oldcmake")
    run(${CTEST} --test-dir "${WORK_DIR}/oldcmake" --output-on-failure --no-tests=error)
    return()
elseif(STEP STREQUAL "qmake")
    # The example with qmake: the feature found through QMAKEFEATURES, the plug-in, its icon and
    # catalogue laid out as the kit lays them out, exporting only the entry points, finding the
    # library by its run path, and passing conform --strict.
    if(NOT QMAKE)
        message(FATAL_ERROR "sdkinstall.cmake needs -DQMAKE=<the qmake of the Qt built with>")
    endif()
    set(qmake_dir "${WORK_DIR}/qmake")
    file(MAKE_DIRECTORY "${qmake_dir}")
    set(features "${prefix}/lib/fbd/qmake")
    if(NOT EXISTS "${features}/fbdblock.prf")
        message(FATAL_ERROR "not installed: lib/fbd/qmake/fbdblock.prf")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QMAKEFEATURES=${features}
            "${QMAKE}" "${EXAMPLE_SOURCE_DIR}/pulse_counter.pro" "QMAKE_CXXFLAGS+=${CXX_FLAGS}"
            "QMAKE_LFLAGS+=${CXX_FLAGS}"
        WORKING_DIRECTORY "${qmake_dir}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "qmake with fbdblock.prf failed: ${result}\n${out}\n${err}")
    endif()
    execute_process(COMMAND make -s WORKING_DIRECTORY "${qmake_dir}"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "make of the qmake example failed: ${result}\n${out}\n${err}")
    endif()
    set(qmake_plugin "${qmake_dir}/lib/fbd/plugins/libpulse_counter.so")
    foreach(file "${qmake_plugin}" "${qmake_dir}/share/fbd/translations/pulse_counter_en.qm")
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "qmake with fbdblock.prf made no ${file}")
        endif()
    endforeach()
    run(${CMAKE_COMMAND} "-DLIBRARY=${qmake_plugin}" "-DQT_MAJOR=${QT_MAJOR}"
        -P "${prefix}/lib/cmake/FbdBlock/CheckExports.cmake")
    run(${clean_env} ldd "${qmake_plugin}")
    if(NOT output MATCHES "libfbdblock\\.so\\.1 => ${prefix}/lib/libfbdblock\\.so\\.1")
        message(FATAL_ERROR "the qmake plug-in does not find ${prefix}/lib/libfbdblock.so.1:\n${output}")
    endif()
    run(${clean_env} --unset=QT_QPA_PLATFORM "${prefix}/bin/fbdview" conform --strict
        "${qmake_plugin}")
    # The example draws its icon from :/icon/pulse_counter.png, the path the feature gives it.
    if(NOT output MATCHES "ok   blockIcon: 30x30"
       OR NOT output MATCHES "ok   catalogue pulse_counter_en\\.qm")
        message(FATAL_ERROR "conform did not check the qmake plug-in's icon and catalogue:\n${output}")
    endif()

    # A block in English with FBD_SOURCE_LANGUAGE: its English catalogue, which translates
    # nothing, is the source language's, so conform --strict passes it.
    set(english_dir "${WORK_DIR}/qmake-kit_english")
    file(MAKE_DIRECTORY "${english_dir}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QMAKEFEATURES=${features}
            "${QMAKE}" "${KIT_SOURCE_DIR}/kit_english.pro" "QMAKE_CXXFLAGS+=${CXX_FLAGS}"
            "QMAKE_LFLAGS+=${CXX_FLAGS}"
        WORKING_DIRECTORY "${english_dir}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "qmake of kit_english.pro failed: ${result}\n${out}\n${err}")
    endif()
    run(make -s -C "${english_dir}")
    run(${clean_env} --unset=QT_QPA_PLATFORM "${prefix}/bin/fbdview" conform --strict
        "${english_dir}/lib/fbd/plugins/libkit_english.so")
    if(NOT output MATCHES "ok   catalogue kit_english_en\\.qm: en is the block's source language")
        message(FATAL_ERROR "conform did not take the qmake kit_english for a block in English:\n${output}")
    endif()
    # The feature's catalogue test, as fbd_add_block's: the example's catalogue holds every
    # text of its code, finished.
    run(make -s -C "${qmake_dir}" check)
    if(NOT output MATCHES "ok [^\n]*pulse_counter_en\\.ts: each of the [0-9]+ texts of the code")
        message(FATAL_ERROR "make check did not run the catalogue test:\n${output}")
    endif()
    # An author's first steps, on a copy of the example without its catalogue: make lupdate
    # writes the .ts file before any build, and the test then finds its texts unfinished.
    set(fresh "${WORK_DIR}/qmake-fresh")
    file(REMOVE_RECURSE "${fresh}")
    file(COPY "${EXAMPLE_SOURCE_DIR}/" DESTINATION "${fresh}/source" PATTERN "*.ts" EXCLUDE)
    file(MAKE_DIRECTORY "${fresh}/build")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QMAKEFEATURES=${features}
            "${QMAKE}" "${fresh}/source/pulse_counter.pro"
        WORKING_DIRECTORY "${fresh}/build" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "qmake of the example without its catalogue failed: ${result}\n${out}\n${err}")
    endif()
    run(make -s -C "${fresh}/build" lupdate)
    if(NOT EXISTS "${fresh}/source/pulse_counter_en.ts")
        message(FATAL_ERROR "make lupdate wrote no pulse_counter_en.ts:\n${output}")
    endif()
    execute_process(COMMAND make -s -C "${fresh}/build" check
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(result EQUAL 0 OR NOT out MATCHES "FAIL [^\n]*pulse_counter_en\\.ts: leaves PulseCounterBlock \"[^\"]+\" unfinished")
        message(FATAL_ERROR "make check passed a catalogue of unfinished texts: ${result}\n${out}\n${err}")
    endif()
    return()
elseif(STEP STREQUAL "newblock")
    # The README's project file as pasted into a folder with a tiny block and its icon, but
    # no catalogue yet: it configures, builds, and the block loads.
    set(source "${WORK_DIR}/newblock-source")
    file(REMOVE_RECURSE "${source}" "${WORK_DIR}/newblock")
    file(COPY "${NEW_BLOCK_SOURCE_DIR}/" DESTINATION "${source}")
    configure_file("${EXAMPLE_SOURCE_DIR}/pulse_counter.png" "${source}/myblock.png" COPYONLY)
    run(${CMAKE_COMMAND} -S "${source}" -B "${WORK_DIR}/newblock" ${outside_project})
    run(${CMAKE_COMMAND} --build "${WORK_DIR}/newblock")
    foreach(file "${source}/myblock_en.ts" "${WORK_DIR}/newblock/lib/fbd/plugins/libmyblock.so"
            "${WORK_DIR}/newblock/share/fbd/translations/myblock_en.qm")
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "the README's block made no ${file}")
        endif()
    endforeach()
    run(${clean_env} --unset=QT_QPA_PLATFORM "${prefix}/bin/fbdview" list
        --plugin "${WORK_DIR}/newblock/lib/fbd/plugins/libmyblock.so")
    if(NOT output MATCHES "\tMyBlock\tmyblock\t我的块\n$")
        message(FATAL_ERROR "the README's block does not load:\n${output}")
    endif()
    return()
elseif(STEP)
    message(FATAL_ERROR "sdkinstall.cmake: no step ${STEP}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(file
        lib/libfbdblock.so lib/libfbdblock.so.1
        include/fbd/cblock.h include/fbd/fbdblock_export.h include/fbd/fbdinterface.h
        lib/cmake/FbdBlock/FbdBlockConfig.cmake lib/cmake/FbdBlock/FbdBlockConfigVersion.cmake
        lib/cmake/FbdBlock/FbdBlockTargets.cmake lib/cmake/FbdBlock/FbdBlockKit.cmake
        include/fbd/modaldialoghelper.h
        lib/fbd/plugins/libalarmdelay.so share/fbd/translations/alarmdelay_en.qm bin/fbdview
        libexec/fbdview/fbdview-child)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
# The soname carries the major version, so hosts keep working across compatible updates.
run(readelf -d "${prefix}/lib/libfbdblock.so")
if(NOT output MATCHES "SONAME[^\n]*\\[libfbdblock\\.so\\.1\\]")
    message(FATAL_ERROR "libfbdblock.so has no versioned soname:\n${output}")
endif()

# The installed plug-in is the one built: its metadata, meta-object and resources as Qt made them.
run(${CMAKE_COMMAND} -E env "FBD_TEST_PLUGIN=${prefix}/lib/fbd/plugins/libalarmdelay.so"
    QT_QPA_PLATFORM=offscreen "${PLUGIN_LOADING_TEST}")

run(${CMAKE_COMMAND} -S "${HOST_SOURCE_DIR}" -B "${WORK_DIR}/host" ${outside_project})
run(${CMAKE_COMMAND} --build "${WORK_DIR}/host")

run(${clean_env} "${WORK_DIR}/host/sdkhost")
if(NOT output STREQUAL "alarmdelay DelayTime=300 Filter=\n")
    message(FATAL_ERROR "sdkhost printed: ${output}")
endif()

# The child that loads the plug-ins finds the block library; fbdview itself, which owns the
# output, links Qt Core alone.
run(${clean_env} ldd "${prefix}/libexec/fbdview/fbdview-child")
if(NOT output MATCHES "libfbdblock\\.so\\.1 => ${prefix}/(libexec/fbdview/\\.\\./\\.\\./)?lib/libfbdblock\\.so\\.1")
    message(FATAL_ERROR "the installed fbdview-child does not find its library in ${prefix}/lib:\n${output}")
endif()
run(${clean_env} ldd "${prefix}/bin/fbdview")
if(output MATCHES "libfbdblock|libQt[56](Gui|Widgets)")
    message(FATAL_ERROR "the installed fbdview links more than Qt Core:\n${output}")
endif()
run(${clean_env} --unset=QT_QPA_PLATFORM "${prefix}/bin/fbdview" describe --format json --lang en)
if(NOT output MATCHES "\"plugin\":\"${prefix}/lib/fbd/plugins/libalarmdelay.so\""
   OR NOT output MATCHES "\"name\":\"Alarm Delay\"")
    message(FATAL_ERROR "the installed fbdview did not use the installed files:\n${output}")
endif()

# The second block: its own project on the installed kit, tested, then installed beside ours.
run(${CMAKE_COMMAND} -S "${EXAMPLE_SOURCE_DIR}" -B "${WORK_DIR}/example" ${outside_project}
    -DCMAKE_INSTALL_PREFIX=${prefix})
run(${CMAKE_COMMAND} --build "${WORK_DIR}/example")
run(${CTEST} --test-dir "${WORK_DIR}/example" --output-on-failure)
if(NOT output MATCHES "pulse_counter_conform[^\n]*Passed" OR NOT output MATCHES "tst_pulsecounter[^\n]*Passed")
    message(FATAL_ERROR "the example's tests did not all run:\n${output}")
endif()
run(${CMAKE_COMMAND} --install "${WORK_DIR}/example")
foreach(file lib/fbd/plugins/libpulse_counter.so share/fbd/translations/pulse_counter_en.qm)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "the example did not install ${file}")
    endif()
endforeach()
run(${clean_env} --unset=QT_QPA_PLATFORM --unset=FBD_TRANSLATION_PATH
    "${prefix}/bin/fbdview" list --lang en)
set(expected
    "${prefix}/lib/fbd/plugins/libalarmdelay.so\tAlarmDelayPlugin\talarmdelay\tAlarm Delay\n"
    "${prefix}/lib/fbd/plugins/libpulse_counter.so\tPulseCounterBlock\tpulse_counter\tPulse Counter\n")
string(CONCAT expected ${expected})
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "the installed fbdview listed:\n${output}\nnot:\n${expected}")
endif()
run(${clean_env} --unset=QT_QPA_PLATFORM "${prefix}/bin/fbdview" conform)
if(NOT output MATCHES "libpulse_counter.so\n.*language \\(source, en\\)")
    message(FATAL_ERROR "the installed fbdview did not check the example in English:\n${output}")
endif()

run(${CMAKE_COMMAND} -S "${KIT_SOURCE_DIR}" -B "${WORK_DIR}/kit" ${outside_project})
run(${CMAKE_COMMAND} --build "${WORK_DIR}/kit")
message(STATUS "installed, built and ran a host and the example block against ${prefix}")
