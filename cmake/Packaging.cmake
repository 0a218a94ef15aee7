# Installing and packaging quire the way a Debian program is laid out:
#   bin/quire, bin/quire-make               the viewer and the book maker
#   share/quire/HELP.DOC                    the help file (the viewer looks in
#                                           ../share/quire beside its directory)
#   share/man/man1/quire.1.gz, quire-make.1.gz
#   share/doc/quire/                        README.md, copyright (the MIT
#                                           licence) and examples/
#   share/bash-completion/completions/quire-make
# `cpack -G DEB` in the build directory makes the .deb from the same rules.
include(GNUInstallDirs)

install(TARGETS quire quire-make RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/HELP.DOC DESTINATION ${CMAKE_INSTALL_DATADIR}/quire)

# Man pages are installed compressed, as Debian ships them.
find_program(QUIRE_GZIP gzip REQUIRED)
set(quire_man_pages)
foreach(page quire.1 quire-make.1)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${QUIRE_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/man/${page} > ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
    COMMENT "Compressing the man page ${page}")
  list(APPEND quire_man_pages ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(quire_man_pages ALL DEPENDS ${quire_man_pages})
install(FILES ${quire_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/completion/quire-make
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quire)
set(CPACK_PACKAGE_VENDOR "The quire authors")
set(CPACK_PACKAGE_CONTACT "The quire authors <quire@localhost>" CACHE STRING "The package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen e-book reader for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "quire shows a book in an 80-column window between two status bars: sections
and a section menu, 19 colour schemes, a bookmark and a marked block, find,
printing and sending lines to a file, and programs that the book names.
quire-make turns a UTF-8 text into a book: a copy of the viewer that carries
the book and shows it when run.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)  # strip keeps the .quire_book section
# The library dependencies come from dpkg-shlibdeps (dpkg-dev) where it is
# installed; without it, the libraries the programs link are named here.
find_program(QUIRE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUIRE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libgcc-s1, libstdc++6, libcmark-gfm0.29.0.gfm.6, libcmark-gfm-extensions0.29.0.gfm.6, zlib1g, libicu72")
endif()
include(CPack)
