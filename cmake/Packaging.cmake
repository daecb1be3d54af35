# Install layout of the three executables and their guides, and the packages CPack makes from it.
include(GNUInstallDirs)

install(TARGETS dbupdate dbupdate-cli dbupdate-sql RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The guides keep their docs/ folder so that the README's references to them stay right.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md"
    PATTERN "*.schema.json")

if(NOT WIN32)
    # What a Debian system expects of a package: its copyright and changelog (compressed as
    # Debian compresses them), the window's desktop entry and icon, and manual pages.
    find_program(GZIP_PROGRAM gzip REQUIRED)
    set(package_files ${CMAKE_CURRENT_BINARY_DIR}/package-files)
    add_custom_command(OUTPUT ${package_files}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_files}
        COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog
            > ${package_files}/changelog.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
    install(FILES packaging/copyright ${package_files}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES packaging/dbupdate.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES packaging/dbupdate.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 48 256)
        install(FILES packaging/dbupdate-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME dbupdate.png)
    endforeach()

    # The consoles' pages are made from their --help; the window's is written by hand. Without
    # help2man (a build for a quick try, as scripts/run-demo makes) no page is installed.
    find_program(HELP2MAN_PROGRAM help2man)
    if(NOT HELP2MAN_PROGRAM)
        message(STATUS "help2man not found: the manual pages are not made")
    endif()
    set(man_pages ${package_files}/dbupdate.1.gz)
    add_custom_command(OUTPUT ${package_files}/dbupdate.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_files}
        COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/packaging/dbupdate.1
            > ${package_files}/dbupdate.1.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/dbupdate.1 VERBATIM)
    set(dbupdate-cli_purpose "bring the database up to schema version ${PROJECT_VERSION} from a terminal")
    set(dbupdate-sql_purpose "console for embedded dbupdate databases")
    foreach(console dbupdate-cli dbupdate-sql)
        if(NOT HELP2MAN_PROGRAM)
            break()
        endif()
        add_custom_command(OUTPUT ${package_files}/${console}.1.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${package_files}
            COMMAND ${HELP2MAN_PROGRAM} --no-info --version-string=${PROJECT_VERSION}
                --name=${${console}_purpose} --output=${package_files}/${console}.1
                $<TARGET_FILE:${console}>
            COMMAND ${GZIP_PROGRAM} -9nf ${package_files}/${console}.1
            DEPENDS ${console} VERBATIM)
        list(APPEND man_pages ${package_files}/${console}.1.gz)
    endforeach()
    add_custom_target(package_files ALL DEPENDS ${package_files}/changelog.gz ${man_pages})
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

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
set(CPACK_PACKAGE_CONTACT "Kestrovia dbupdate maintainers <dbupdate@kestrovia.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Brings the metering system's Oracle database up to schema version ${PROJECT_VERSION}")
# Lines as the package's extended description shows them (Debian wants at most 80 columns).
set(CPACK_PACKAGE_DESCRIPTION "An operator signs in and dbupdate runs a fixed, ordered list of
idempotent steps over the Oracle database of the electricity-metering system:
each step probes the database and changes only what is missing or wrong, each
change is listed with its outcome, and a summary counts them. A second run over
an upgraded database changes nothing.

The package holds the window (dbupdate), the same run for terminals and
scripts (dbupdate-cli, with a plan mode that changes nothing), and
dbupdate-sql, a console that creates embedded databases and their users and
runs SQL on them. Embedded databases need nothing else; real Oracle servers are
reached through the Oracle ODBC driver.")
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
    # The window's forms name Arial; Liberation Sans is the face of its size that stands in.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation | fonts-liberation2")
endif()
include(CPack)
