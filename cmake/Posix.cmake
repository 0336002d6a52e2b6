# SPDX-License-Identifier: MIT
# The POSIX platform: its adapters, the world's client as a module of the
# game's own, and the game's two executables.
add_library(vandrola_posix STATIC
  posix/konzola.cpp
  posix/tabulka.cpp
  posix/prava.cpp
  posix/odklad.cpp
  posix/zapoj.cpp)
vrstva(vandrola_posix posix)
target_link_libraries(vandrola_posix PUBLIC vandrola_cli)
# The world's table (--server), where cpp-httplib is:
# the game plays without it, offline, and a package built without the
# server leaves it out even where they are. The client is a shared object
# of the game's own, loaded by an absolute path fixed here only when a game
# plays for a server, so that an offline game maps none of it.
option(VANDROLA_SIET "The game's client of a score server (--server), where its libraries are" ON)
set(KLIENT_CESTA "")
set(VANDROLA_KLIENT_DIR "${CMAKE_INSTALL_FULL_LIBDIR}/vandrola" CACHE PATH
    "Where the installed game finds its world client")
if(VANDROLA_SIET AND HTTPLIB_FOUND)
  add_library(vandrola_klient MODULE posix/klient.cpp posix/siet.cpp posix/prijate.cpp)
  target_include_directories(vandrola_klient PRIVATE ${PROJECT_BINARY_DIR}/vrstvy/posix)
  target_link_libraries(vandrola_klient PRIVATE vandrola_svet PkgConfig::HTTPLIB)
  # One symbol out; the game's libraries linked in stay its own.
  set_target_properties(vandrola_klient PROPERTIES PREFIX "" OUTPUT_NAME vandrola-svet
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(vandrola_klient PRIVATE -Wl,--exclude-libs,ALL -Wl,-z,defs)
  set(KLIENT_CESTA "$<TARGET_FILE:vandrola_klient>")
endif()

# The game as it runs in the build tree (its client beside it), and as it
# is installed (its client where the package puts it): one source, two
# paths of the client.
add_executable(vandrola main.cpp)
target_compile_definitions(vandrola PRIVATE VANDROLA_TABULKA="${VANDROLA_TABULKA}"
                                            VANDROLA_KLIENT="${KLIENT_CESTA}")
target_link_libraries(vandrola PRIVATE vandrola_posix)
add_executable(vandrola_instalovana main.cpp)
set_target_properties(vandrola_instalovana PROPERTIES OUTPUT_NAME vandrola
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/instalovana)
target_link_libraries(vandrola_instalovana PRIVATE vandrola_posix)
if(TARGET vandrola_klient)
  add_dependencies(vandrola vandrola_klient)
  target_compile_definitions(vandrola_instalovana PRIVATE VANDROLA_TABULKA="${VANDROLA_TABULKA}"
    VANDROLA_KLIENT="${VANDROLA_KLIENT_DIR}/vandrola-svet.so")
  install(TARGETS vandrola_klient LIBRARY DESTINATION ${VANDROLA_KLIENT_DIR})
else()
  target_compile_definitions(vandrola_instalovana PRIVATE VANDROLA_TABULKA="${VANDROLA_TABULKA}"
                                                          VANDROLA_KLIENT="")
endif()

