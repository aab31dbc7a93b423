# The Qt that a host names must be the Qt found. CMake passes over a CMAKE_PREFIX_PATH entry
# that does not exist, and a Qt5_DIR or Qt6_DIR without a package file in it, and then finds
# whichever Qt the system has: a plug-in built with it may be too new for the host's Qt, which
# refuses to load it. So each of these is a configure error when another Qt is found:
#   - a CMAKE_PREFIX_PATH entry that does not exist, unless the Qt found is in another entry;
#   - Qt5_DIR or Qt6_DIR given, but the Qt found is elsewhere;
#   - FBD_QT_VERSION (such as 5.9 or 5.9.9) given, but the Qt found has another version.

set(FBD_QT_VERSION "" CACHE STRING
    "The Qt version the host runs, such as 5.9 or 5.9.9; configuring fails when another is found")

# Call before any find_package of Qt: what the user named, before CMake fills it in.
macro(fbd_remember_qt_choice)
    set(_fbd_named_qt5_dir "${Qt5_DIR}")
    set(_fbd_named_qt6_dir "${Qt6_DIR}")
endmacro()

function(fbd_check_qt_choice major)
    set(found_dir "${Qt${major}_DIR}")
    get_filename_component(found_dir "${found_dir}" REALPATH)
    set(found "Qt ${Qt${major}_VERSION} was found in ${found_dir}")

    set(named "${_fbd_named_qt${major}_dir}")
    if(named)
        get_filename_component(named_real "${named}" REALPATH)
        if(NOT named_real STREQUAL found_dir)
            message(FATAL_ERROR "Qt${major}_DIR is ${named}, but ${found}. Name the folder that "
                "holds Qt${major}Config.cmake, or leave Qt${major}_DIR out.")
        endif()
    endif()

    set(missing)
    set(in_prefix FALSE)
    foreach(entry IN LISTS CMAKE_PREFIX_PATH)
        if(NOT EXISTS "${entry}")
            list(APPEND missing "${entry}")
            continue()
        endif()
        get_filename_component(entry_real "${entry}" REALPATH)
        string(FIND "${found_dir}/" "${entry_real}/" at)
        if(at EQUAL 0)
            set(in_prefix TRUE)
        endif()
    endforeach()
    if(missing AND NOT in_prefix)
        string(REPLACE ";" ", " missing "${missing}")
        message(FATAL_ERROR "CMAKE_PREFIX_PATH names ${missing}, which does not exist, and "
            "${found} instead. Correct the path to your Qt, or leave it out to build with that Qt.")
    endif()

    if(FBD_QT_VERSION)
        string(REGEX MATCHALL "[0-9]+" wanted "${FBD_QT_VERSION}")
        string(REGEX MATCHALL "[0-9]+" have "${Qt${major}_VERSION}")
        list(LENGTH wanted parts)
        if(parts GREATER 0)
            math(EXPR last "${parts} - 1")
            foreach(i RANGE ${last})
                list(GET wanted ${i} wanted_part)
                list(GET have ${i} have_part)
                if(NOT wanted_part EQUAL have_part)
                    message(FATAL_ERROR "FBD_QT_VERSION is ${FBD_QT_VERSION}, but ${found}. "
                        "Point CMAKE_PREFIX_PATH at Qt ${FBD_QT_VERSION}.")
                endif()
            endforeach()
        endif()
    endif()
endfunction()
