# Shared build helpers.
#
# Precompiled headers: two donor targets hold the compiled Qt headers, one for
# code that links QtCore only and one for widget code. Every other target reuses
# one of them instead of compiling its own copy.

add_library(ov_pch_core OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch_dummy.cpp)
target_link_libraries(ov_pch_core PRIVATE Qt6::Core)
target_precompile_headers(ov_pch_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pch_core.h)
set_target_properties(ov_pch_core PROPERTIES AUTOMOC OFF)

add_library(ov_pch_gui OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch_dummy.cpp)
target_link_libraries(ov_pch_gui PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network)
target_precompile_headers(ov_pch_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pch_gui.h)
set_target_properties(ov_pch_gui PROPERTIES AUTOMOC OFF)

# ov_use_pch(<target> CORE|GUI [HIDDEN])
# HIDDEN: the target compiles with hidden visibility (the loadable modules). A
# precompiled header must be made with the same visibility (clang refuses one
# made with another), so such targets share a donor of their own, made the
# first time one asks for it.
function(ov_use_pch target kind)
    if(kind STREQUAL "GUI")
        set(donor ov_pch_gui)
    else()
        set(donor ov_pch_core)
    endif()
    if(ARGV2 STREQUAL "HIDDEN")
        if(NOT TARGET ${donor}_hidden)
            add_library(${donor}_hidden OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_dummy.cpp)
            get_target_property(donor_libs ${donor} LINK_LIBRARIES)
            target_link_libraries(${donor}_hidden PRIVATE ${donor_libs})
            get_target_property(donor_header ${donor} PRECOMPILE_HEADERS)
            target_precompile_headers(${donor}_hidden PRIVATE ${donor_header})
            set_target_properties(${donor}_hidden PROPERTIES AUTOMOC OFF CXX_VISIBILITY_PRESET hidden
                                                              VISIBILITY_INLINES_HIDDEN ON)
        endif()
        set(donor ${donor}_hidden)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()

# ov_add_library(<name> CORE|GUI SOURCES ... LIBS ...)
# One static library per source folder. Headers are included by their path from the
# top of the tree ("core/codec/BrnStreamer.h"), so names never clash between folders.
function(ov_add_library name kind)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(kind STREQUAL "GUI")
        target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets ${ARG_LIBS})
    else()
        target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_LIBS})
    endif()
    ov_use_pch(${name} ${kind})
endfunction()

# ov_add_test(<name> CORE|GUI SOURCES ... LIBS ...)
# One GoogleTest binary per library, run by ctest as one test. The shared main
# creates the Qt application on the offscreen platform and points the config and
# data folders at a temporary folder for the whole run.
function(ov_add_test name kind)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(kind STREQUAL "GUI")
        target_link_libraries(${name} PRIVATE ov_test_main_gui ${ARG_LIBS})
    else()
        target_link_libraries(${name} PRIVATE ov_test_main_core ${ARG_LIBS})
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    ov_use_pch(${name} ${kind})
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
