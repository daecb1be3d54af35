# Install layout of the three executables and their guides, and the packages CPack makes from it.
include(GNUInstallDirs)

install(TARGETS dbupdate dbupdate-cli dbupdate-sql RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The guides keep their docs/ folder so that the README's references to them stay right.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md"
    PATTERN "*.schema.json")

if(WIN32)
    # Windows has no package manager to bring Qt along: windeployqt puts its DLLs and plugins
    # next to the executables (OUTPUT_SCRIPT needs Qt 6.5 or later).
    foreach(executable dbupdate dbupdate-cli dbupdate-sql)
        qt_generate_deploy_app_script(TARGET ${executable} OUTPUT_SCRIPT deploy_script
            NO_UNSUPPORTED_PLATFORM_ERROR)
        install(SCRIPT ${deploy_script})
    endforeach()
endif()

set(CPACK_PACKAGE_NAME dbupdate)
set(CPACK_PACKAGE_VENDOR Kestrovia)
set(CPACK_PACKAGE_CONTACT "dbupdate maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Brings the metering system's Oracle database up to schema version ${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY dbupdate)
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR NSIS)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION database)
    # dpkg-shlibdeps states the libraries' packages (Qt, SQLite, libsodium, unixODBC).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
