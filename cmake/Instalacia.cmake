# SPDX-License-Identifier: MIT
# What a package installs, the manual pages with the project's version,
# and the Debian package.
set(VANDROLA_BINDIR "games" CACHE STRING "Where the game is installed, below the prefix")
install(TARGETS vandrola_instalovana RUNTIME DESTINATION ${VANDROLA_BINDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vandrola)
install(FILES CHANGELOG DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vandrola RENAME changelog)

# The manual pages carry the project's version.
foreach(page man/vandrola.6 man/sk/vandrola.6)
  configure_file(${page} ${page} @ONLY)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/man/vandrola.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_BINARY_DIR}/man/sk/vandrola.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/sk/man6)

# The Debian package, built from a copy of the sources in the build tree.
add_custom_target(deb
  COMMAND sh ${PROJECT_SOURCE_DIR}/debian/balik.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/deb ${PROJECT_VERSION}
  USES_TERMINAL)

