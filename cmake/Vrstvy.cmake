# SPDX-License-Identifier: MIT
# The layers, lowest first. Each folder is one library that sees its own
# headers and those of the libraries it links, and no others: its include
# root holds a link to its own folder alone, so that an include of a layer
# above it (or beside it) fails to build.
#   protokol the world table's wire, which the client and the server speak
#   konzola  the console conventions
#   topten   the top-ten table: records, ranking and display, the store port
#   game     the game play, which ends in the table
#   nahravka recordings of games: the format, record, replay, verification
#   cli      the command line and the one dispatch of every mode
#   svet     the world's table on a score server, through a port for HTTP
#   posix    a POSIX process's console, table file and setgid start
#   server   the score server's API and its databases
#   web      the page's console, table and entry point (with emscripten)
# and the entry points on top: main.cpp, web/main.cpp.
function(vrstva ciel priecinok)
  set(koren ${PROJECT_BINARY_DIR}/vrstvy/${priecinok})
  file(MAKE_DIRECTORY ${koren})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${priecinok} ${koren}/${priecinok} SYMBOLIC)
  get_target_property(druh ${ciel} TYPE)
  if(druh STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${ciel} INTERFACE ${koren})
  else()
    target_include_directories(${ciel} PUBLIC ${koren})
  endif()
endfunction()

add_library(vandrola_protokol INTERFACE)
vrstva(vandrola_protokol protokol)
target_compile_features(vandrola_protokol INTERFACE cxx_std_20)

# Every language but Slovak from its catalog, compiled in as a table.
file(GLOB KATALOGY CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
list(SORT KATALOGY)
# The page speaks to its player in its own lines: Slovak's catalog (the
# messages for the person alone) is not downloaded with it.
if(VANDROLA_WEB)
  list(FILTER KATALOGY EXCLUDE REGEX "/sk\\.po$")
endif()
list(JOIN KATALOGY "|" katalogy_)
set(KATALOGY_CPP ${PROJECT_BINARY_DIR}/katalogy.cpp)
add_custom_command(OUTPUT ${KATALOGY_CPP}
  COMMAND ${CMAKE_COMMAND} -DPO=${katalogy_} -DVYSTUP=${KATALOGY_CPP}
          -P ${PROJECT_SOURCE_DIR}/cmake/katalogy.cmake
  DEPENDS ${KATALOGY} ${PROJECT_SOURCE_DIR}/cmake/katalogy.cmake
  COMMENT "The catalogs' table" VERBATIM)
add_library(vandrola_konzola STATIC konzola/konzola.cpp konzola/text.cpp konzola/jazyk.cpp
  konzola/hlasky.cpp
  ${KATALOGY_CPP})
vrstva(vandrola_konzola konzola)
target_compile_features(vandrola_konzola PUBLIC cxx_std_20)

add_library(vandrola_topten STATIC topten/zaznam.cpp topten/desat.cpp topten/pamat.cpp)
vrstva(vandrola_topten topten)
target_link_libraries(vandrola_topten PUBLIC vandrola_konzola)

add_library(vandrola_game STATIC
  game/stav.cpp
  game/uvod.cpp
  game/rano.cpp
  game/bankomat.cpp
  game/robota.cpp
  game/cestovanie.cpp
  game/vlak.cpp
  game/vecer.cpp
  game/zaver.cpp
  game/hra.cpp)
vrstva(vandrola_game game)
target_link_libraries(vandrola_game PUBLIC vandrola_topten)

add_library(vandrola_nahravka STATIC nahravka/nahravka.cpp)
vrstva(vandrola_nahravka nahravka)
target_link_libraries(vandrola_nahravka PUBLIC vandrola_game vandrola_protokol)

add_library(vandrola_cli STATIC cli/volby.cpp cli/beh.cpp cli/kluc.cpp)
vrstva(vandrola_cli cli)
target_link_libraries(vandrola_cli PUBLIC vandrola_nahravka)
# The version has one home, the project's: help, tests and package read it.
target_compile_definitions(vandrola_cli PUBLIC VANDROLA_VERZIA="${PROJECT_VERSION}")

# The world's table, above the command line, below each platform's adapters.
add_library(vandrola_svet STATIC svet/svet.cpp svet/json.cpp)
vrstva(vandrola_svet svet)
target_link_libraries(vandrola_svet PUBLIC vandrola_cli)

# The table's default path has one home too. An absolute path here, with the
# binary installed setgid, makes one system-wide table for every player.
set(VANDROLA_TABULKA "./desat.txt" CACHE STRING "The top-ten table's default path")

