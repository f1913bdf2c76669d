# Install rules and the Debian package. Included from the top-level CMakeLists.txt.
#
# Installed layout under the prefix (the program finds its folder from its own location, as
# bin/../share/tallowmere, so the prefix may be moved after installing):
#   bin/tallowmere, bin/tallowmere-cli
#   share/tallowmere/        Files.txt, Types.txt, Readme.htm, samples/demo.wdg, samples/demo4.wdg
#   share/applications/      the desktop entry
#   share/mime/packages/     the archive file type
#   share/icons/hicolor/     the program's icon, scalable and as PNGs
#   share/metainfo/          the AppStream metadata
#   share/man/man1/          the manual pages
#   share/doc/tallowmere/    copyright and changelog

include(GNUInstallDirs)

set(TALLOWMERE_APP_ID io.github.tallowmere.Tallowmere)
set(TALLOWMERE_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/tallowmere)
set(_packaging ${CMAKE_SOURCE_DIR}/packaging)

# settings/DataFolders.cpp looks for the data beside bin/ as share/tallowmere.
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
    message(FATAL_ERROR "Tallowmere finds its data as bin/../share/tallowmere: keep CMAKE_INSTALL_BINDIR=bin "
                        "and CMAKE_INSTALL_DATADIR=share (got ${CMAKE_INSTALL_BINDIR} and ${CMAKE_INSTALL_DATADIR})")
endif()

install(TARGETS tallowmere-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/Files.txt ${CMAKE_SOURCE_DIR}/data/Types.txt
              ${CMAKE_SOURCE_DIR}/data/Readme.htm
        DESTINATION ${TALLOWMERE_DATA_INSTALL_DIR})
install(FILES ${TALLOWMERE_PROGRAM_DIR}/samples/demo.wdg ${TALLOWMERE_PROGRAM_DIR}/samples/demo4.wdg
        DESTINATION ${TALLOWMERE_DATA_INSTALL_DIR}/samples)
install(FILES ${_packaging}/${TALLOWMERE_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# Manual pages and the changelog are installed compressed, as Debian wants them.
set(_man_pages tallowmere-cli.1)
if(TALLOWMERE_GUI)
    list(APPEND _man_pages tallowmere.1)
endif()
set(_compressed)
foreach(_source IN ITEMS ${_man_pages} changelog)
    if(_source STREQUAL "changelog")
        set(_input ${_packaging}/changelog)
    else()
        set(_input ${_packaging}/man/${_source})
    endif()
    set(_output ${CMAKE_BINARY_DIR}/packaging/${_source}.gz)
    add_custom_command(OUTPUT ${_output}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
                       COMMAND gzip -9 -n -c ${_input} > ${_output}
                       DEPENDS ${_input}
                       VERBATIM)
    list(APPEND _compressed ${_output})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${_compressed})
list(TRANSFORM _man_pages PREPEND ${CMAKE_BINARY_DIR}/packaging/)
list(TRANSFORM _man_pages APPEND .gz)
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian's folder name is the package's, in lower case.
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${_packaging}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tallowmere)

if(TALLOWMERE_GUI)
    install(TARGETS tallowmere RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${_packaging}/${TALLOWMERE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${_packaging}/${TALLOWMERE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${_packaging}/icons/${TALLOWMERE_APP_ID}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(_size 16 22 24 32 48 64 128 256)
        install(FILES ${_packaging}/icons/${_size}x${_size}/${TALLOWMERE_APP_ID}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
    endforeach()
endif()

# --- the Debian package (scripts/package.sh) ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallowmere)
set(CPACK_PACKAGE_VENDOR "The Tallowmere developers")
set(CPACK_PACKAGE_CONTACT "The Tallowmere developers <tallowmere@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browser and extractor for Warzone 2100 WDG data archives")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The licence is GPL-2.0-or-later; Debian carries it in usr/share/doc/tallowmere/copyright.
# CPack puts the summary above this, as the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tallowmere looks into the WDG data archives (WDG4 and WDG5, *.wdg and
*.wzw) of the game Warzone 2100. It lists every entry with its name, type
and directory, shows the archive's header and the resource lists it was
compiled from, and extracts files, optionally into sub-folders named after
their directories. Entries are named from plain-text catalogues that a user
can extend in ~/.local/share/Tallowmere, and from the file names the
archive's own texts mention. The viewer shows text, pictures, bytes, the
game's 3D models, maps and stats tables.
.
The package holds the Qt window, tallowmere, and a command-line companion
for scripts and batch work, tallowmere-cli, which also unpacks, packs,
edits and verifies archives and draws models and maps to PNG pictures, with
demo archives.")
include(CPack)
