# SPDX-License-Identifier: MIT
# The score server, when its libraries are here: built with the tests, never
# needed to play.
option(VANDROLA_SERVER "Build vandrola-server (Boost.Beast, nlohmann-json, SQLite, OpenSSL)" ${BUILD_TESTING})
if(VANDROLA_SERVER)
  find_package(Boost 1.74)
  find_package(SQLite3)
  find_package(Threads)
  find_package(nlohmann_json 3 QUIET)
  find_package(OpenSSL COMPONENTS Crypto QUIET)
  # cpp-httplib for the tests' clients, as the game's own client is.
  if(Boost_FOUND AND SQLite3_FOUND AND Threads_FOUND AND nlohmann_json_FOUND AND HTTPLIB_FOUND
     AND OpenSSL_FOUND)
    find_package(PostgreSQL)
    add_subdirectory(server)
  else()
    message(WARNING "Boost, cpp-httplib, nlohmann-json, SQLite or OpenSSL is missing: vandrola-server is left out")
    set(VANDROLA_SERVER OFF)
  endif()
endif()

