# SPDX-License-Identifier: MIT
# Writes the C++ table of the catalogs: cmake -DVYSTUP=FILE -DPO="a.po|b.po" -P katalogy.cmake
#
# Each translated entry of each catalog becomes the key of its original (a
# hash computed by the compiler, so the original is not stored twice) and
# its forms; an untranslated or fuzzy entry is left out, so its original is
# shown. The header's plural rule becomes a function: gettext's rule is a
# C expression in n, and only its characters are let through.

# A .po's strings are C literals, so they go into the table as they are.
# CMake lists split at ';' and group at '[' ']': those are kept out of the
# way while the lines are walked, and put back in what is written.
function(literal vstup vysledok)
  string(REPLACE "@BODKOCIARKA@" ";" v "${vstup}")
  string(REPLACE "@LZATVORKA@" "[" v "${v}")
  string(REPLACE "@PZATVORKA@" "]" v "${v}")
  set(${vysledok} "${v}" PARENT_SCOPE)
endfunction()

cmake_policy(VERSION 3.25)
string(REPLACE "|" ";" PO "${PO}")
set(telo "")
set(jazyky "")
foreach(po IN LISTS PO)
  get_filename_component(kod "${po}" NAME_WE)
  if(NOT kod MATCHES "^[a-z][a-z][a-z]?(_[A-Z][A-Z])?$")
    message(FATAL_ERROR "${po}: not a language's catalog (po/LL.po)")
  endif()
  file(READ "${po}" obsah)
  string(REPLACE ";" "@BODKOCIARKA@" obsah "${obsah}")
  string(REPLACE "[" "@LZATVORKA@" obsah "${obsah}")
  string(REPLACE "]" "@PZATVORKA@" obsah "${obsah}")
  string(REPLACE "\n" ";" riadky "${obsah}")
  list(APPEND riadky "") # the last entry ends as any other

  set(vety "")
  set(pravidlo "")
  set(tvarov "")
  # The entry being read: its flags, context, original, and forms.
  set(fuzzy OFF)
  set(kontext "")
  set(msgid "")
  set(forms "")
  set(pole "")
  set(ma OFF)
  foreach(r IN LISTS riadky)
    string(STRIP "${r}" r)
    if(r STREQUAL "" OR r MATCHES "^#")
      if(ma)
        # An entry ends: a translated one goes in, the header gives the rule.
        set(prazdne ON)
        foreach(f IN LISTS forms)
          if(NOT f STREQUAL "\"\"")
            set(prazdne OFF)
          endif()
        endforeach()
        if(msgid STREQUAL "\"\"" AND kontext STREQUAL "")
          string(REGEX REPLACE "\"[ ]*\"" "" hlavicka "${forms}")
          if(hlavicka MATCHES "Plural-Forms: *nplurals=([0-9]+)@BODKOCIARKA@ *plural=([^@]*)@BODKOCIARKA@")
            set(tvarov "${CMAKE_MATCH_1}")
            set(pravidlo "${CMAKE_MATCH_2}")
          endif()
        elseif(NOT fuzzy AND NOT prazdne)
          list(JOIN forms " \"\\0\" " text)
          if(kontext STREQUAL "")
            set(kontext "\"\"")
          endif()
          string(APPEND vety "    katalog::zdroj(kluc_vety(${kontext}, ${msgid}), ${text}),\n")
        endif()
        set(ma OFF)
        set(fuzzy OFF)
        set(kontext "")
        set(msgid "")
        set(forms "")
        set(pole "")
      endif()
      if(r MATCHES "^#,.*fuzzy")
        set(fuzzy ON)
      endif()
    elseif(r MATCHES "^msgctxt (\".*\")$")
      set(kontext "${CMAKE_MATCH_1}")
      set(pole kontext)
      set(ma ON)
    elseif(r MATCHES "^msgid (\".*\")$")
      set(msgid "${CMAKE_MATCH_1}")
      set(pole msgid)
      set(ma ON)
    elseif(r MATCHES "^msgid_plural ")
      set(pole "")
    elseif(r MATCHES "^msgstr(@LZATVORKA@[0-9]+@PZATVORKA@)? (\".*\")$")
      list(APPEND forms "${CMAKE_MATCH_2}")
      set(pole forms)
    elseif(r MATCHES "^\".*\"$")
      # A string goes on on the next line.
      if(pole STREQUAL "forms")
        list(POP_BACK forms posledny)
        list(APPEND forms "${posledny} ${r}")
      elseif(pole STREQUAL "msgid")
        string(APPEND msgid " ${r}")
      elseif(pole STREQUAL "kontext")
        string(APPEND kontext " ${r}")
      endif()
    else()
      message(FATAL_ERROR "${po}: a line this build does not read: ${r}")
    endif()
  endforeach()

  if(tvarov STREQUAL "" OR NOT pravidlo MATCHES "^[n0-9 ()!=<>&|?:%+*/-]+$")
    message(FATAL_ERROR "${po}: no plural rule in its header (Plural-Forms: nplurals=N; plural=EXPR;)")
  endif()
  literal("${vety}" vety)
  string(APPEND telo "
constexpr katalog::Zdroj zdroj_${kod}[] = {
${vety}};
constexpr size_t dlzka_${kod} = katalog::dlzka(zdroj_${kod});
static_assert(dlzka_${kod} <= 65535, \"${kod}: its texts over 64 KiB\");
constexpr auto texty_${kod} = katalog::texty<dlzka_${kod}>(zdroj_${kod});
constexpr auto vety_${kod} = katalog::vety(zdroj_${kod});
static_assert(katalog::jedinecne(vety_${kod}), \"two entries of ${kod} with one key\");
unsigned long tvar_${kod}(unsigned long n) {
    return static_cast<unsigned long>(${pravidlo});
}
constexpr Jazyk jazyk_${kod}{\"${kod}\", vety_${kod}.data(), vety_${kod}.size(), texty_${kod}.data(),
                          tvar_${kod}, ${tvarov}, katalog::pismena(vety_${kod}, texty_${kod})};
")
  if(NOT kod STREQUAL "sk") # Slovak is played from the originals, its catalog is the messages'
    string(APPEND telo "static_assert(katalog::dobre(jazyk_${kod}.pismena), \"${kod}: the letters of its prompts missing or colliding\");\n")
  endif()
  list(APPEND jazyky "&jazyk_${kod}")
endforeach()

list(JOIN jazyky ", " zoznam)
list(LENGTH jazyky pocet)
file(WRITE "${VYSTUP}.novy" "// Generated from the catalogs in po/ by cmake/katalogy.cmake: edit those.
#include \"konzola/jazyk.h\"

namespace {
${telo}
} // namespace

const Jazyk *const katalogy[] = {${zoznam}};
const size_t pocet_katalogov = ${pocet};
")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${VYSTUP}.novy" "${VYSTUP}")
file(REMOVE "${VYSTUP}.novy")
