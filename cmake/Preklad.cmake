# SPDX-License-Identifier: MIT
# How everything is compiled: the language, the build type, the checks
# (sanitizers, the fuzzer) and the page's own flags.
set(CMAKE_CXX_EXTENSIONS OFF) # -std=c++20, not GNU's dialect
# The static libraries go into the world client's shared object too.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  if(VANDROLA_WEB)
    set(CMAKE_BUILD_TYPE MinSizeRel) # a page is downloaded before it plays
  else()
    set(CMAKE_BUILD_TYPE RelWithDebInfo)
  endif()
endif()

option(VANDROLA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VANDROLA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Linked whole, so that one name given to two types anywhere in a binary
  # (the linker would keep one's functions for both) fails the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-flto=auto)
    add_link_options(-flto=auto -Werror=odr -Werror=lto-type-mismatch)
  endif()
endif()

option(VANDROLA_FUZZ "Build the libFuzzer target (clang only)" OFF)
if(VANDROLA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VANDROLA_FUZZ needs clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The page: the same game in WebAssembly, configured with emcmake.
option(VANDROLA_WEB "Build the game for a browser tab (emcmake cmake)" OFF)
if(VANDROLA_WEB)
  if(NOT EMSCRIPTEN)
    message(FATAL_ERROR "VANDROLA_WEB needs emscripten: emcmake cmake -S . -B build-web -DVANDROLA_WEB=ON")
  endif()
  # Nothing in the game throws: a page built to unwind pays for it in size
  # at every call.
  add_compile_options(-fno-exceptions)
  # Every byte downloaded before the game plays: the smallest code, which
  # the game's pace at a keyboard never notices.
  set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG")
endif()

add_compile_options(-Wall -Wextra -Wpedantic)

