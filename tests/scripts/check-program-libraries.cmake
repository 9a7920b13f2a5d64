# cmake -DTABLE=<ComRuntime.cpp> -DDEPENDS=<the program's target dependencies> -P check-program-libraries.cmake
# The program loads the libraries of its class table from System/ at run
# time and links none of them: its target must still depend on each, or
# building the program alone leaves a library out (or an old build of it)
# and the commands that need it say the installation is broken.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${TABLE}" rows REGEX "^ *\\{OvGuid\\(\"[^\"]*\"\\), u\"[A-Za-z]+\"\\}")
set(libraries "")
foreach(row IN LISTS rows)
    string(REGEX REPLACE ".*u\"([A-Za-z]+)\".*" "\\1" library "${row}")
    list(APPEND libraries ${library})
endforeach()
if(NOT libraries)
    message(FATAL_ERROR "no library found in the class table of ${TABLE}")
endif()
set(missing "")
foreach(library IN LISTS libraries)
    if(NOT library IN_LIST DEPENDS)
        list(APPEND missing ${library})
    endif()
endforeach()
list(JOIN missing ", " missing)
list(JOIN DEPENDS ", " depends)
list(JOIN libraries ", " libraries)
if(missing)
    message(FATAL_ERROR "the program loads ${missing} at run time, but its target does not build "
                        "them (it depends on ${depends})")
endif()
message(STATUS "the program's target builds ${libraries}")
