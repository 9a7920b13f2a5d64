# ov_add_com_module(<name> CORE|GUI OUTPUT_DIRECTORY <dir> SOURCES ... LIBS ...)
# A component library: a MODULE loaded by the component layer, named <name>.so
# (no "lib" prefix). Only its five entries are exported; everything else,
# including the static libraries linked into it, stays hidden, so that its own
# single instances never merge with the program's or another library's.
set(OV_COM_MODULE_MAP ${CMAKE_CURRENT_LIST_DIR}/ComModule.map CACHE INTERNAL "")

function(ov_add_com_module name kind)
    cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ovplatform ${ARG_LIBS})
    if(kind STREQUAL "GUI")
        target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
    else()
        target_link_libraries(${name} PRIVATE Qt6::Core)
    endif()
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
        LINK_DEPENDS ${OV_COM_MODULE_MAP})
    target_link_options(${name} PRIVATE
        -Wl,--version-script=${OV_COM_MODULE_MAP}
        -Wl,--exclude-libs,ALL)
    # clang links its sanitizer runtime into the program only: a module finds
    # those symbols when it is loaded, so they are undefined when it is linked.
    if(NOT (OV_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    ov_use_pch(${name} ${kind} HIDDEN)
endfunction()
