# Install layout. The program finds its own files beside it, so they stay
# together in one program folder:
#
#   <prefix>/lib/orvanta/orvanta            the program
#   <prefix>/lib/orvanta/libovplatform.so   the library it shares with its component libraries
#   <prefix>/lib/orvanta/BrnResources.rcc   its resource library
#   <prefix>/lib/orvanta/System/*.so        the component libraries, found by class id
#   <prefix>/lib/orvanta/Extensions/        outside extensions (the only folder they load from)
#   <prefix>/lib/orvanta/data -> ../../share/orvanta
#   <prefix>/share/orvanta/                 the seed of a fresh data folder
#   <prefix>/bin/orvanta -> ../lib/orvanta/orvanta
#   <prefix>/share/applications/orvanta.desktop
#   <prefix>/share/icons/hicolor/scalable/apps/orvanta.svg   the program's icon, for the entry
#
# The program folder is where the executable really is (the launcher link is
# followed), and the libraries are found relative to their own files, so the
# whole tree can be moved to another prefix.
include(GNUInstallDirs)

set(OV_INSTALL_PROGRAM_DIR "lib/orvanta" CACHE STRING "The program folder, relative to the install prefix")
set(OV_INSTALL_SEED_DIR "${CMAKE_INSTALL_DATADIR}/orvanta" CACHE STRING
    "The seed data folder, relative to the install prefix")

set_target_properties(orvanta PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS orvanta ovplatform
    RUNTIME DESTINATION ${OV_INSTALL_PROGRAM_DIR}
    LIBRARY DESTINATION ${OV_INSTALL_PROGRAM_DIR})
install(FILES ${CMAKE_BINARY_DIR}/bin/BrnResources.rcc DESTINATION ${OV_INSTALL_PROGRAM_DIR})

# The component libraries that are built (each joins once its folder exists).
foreach(module brnTools brnGUI brnSyntaxEdit)
    if(TARGET ${module})
        set_target_properties(${module} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
        install(TARGETS ${module} LIBRARY DESTINATION ${OV_INSTALL_PROGRAM_DIR}/System)
    endif()
endforeach()
install(DIRECTORY DESTINATION ${OV_INSTALL_PROGRAM_DIR}/Extensions)

# The desktop entry is not part of a user's data folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${OV_INSTALL_SEED_DIR}
    PATTERN orvanta.desktop EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/data/orvanta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/platform/ui/icons/orvanta.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Links relative to their own folder, made when installing (under DESTDIR and
# the prefix given to `cmake --install`).
function(ov_install_link target link)
    get_filename_component(folder "/${link}" DIRECTORY)
    file(RELATIVE_PATH relative "${folder}" "/${target}")
    install(CODE "
        set(ov_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
        get_filename_component(ov_folder \"\${ov_link}\" DIRECTORY)
        file(MAKE_DIRECTORY \"\${ov_folder}\")
        file(REMOVE \"\${ov_link}\")
        message(STATUS \"Installing: \${ov_link} -> ${relative}\")
        file(CREATE_LINK \"${relative}\" \"\${ov_link}\" SYMBOLIC)")
endfunction()
ov_install_link(${OV_INSTALL_SEED_DIR} ${OV_INSTALL_PROGRAM_DIR}/data)
ov_install_link(${OV_INSTALL_PROGRAM_DIR}/orvanta ${CMAKE_INSTALL_BINDIR}/orvanta)
