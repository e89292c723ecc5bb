# Precompiled headers: the heavy third-party headers (nlohmann/json, fmt, and GoogleTest for the tests)
# compiled once, then shared by every library of src/ and every test program (same flags everywhere, so
# one header each). KVT_PCH=OFF builds without them.

option(KVT_PCH "Precompile the heavy third-party headers" ON)

set(KVT_ENTETES_PRECOMPILES
  <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional> <string>
  <string_view> <utility> <variant> <vector>
  <fmt/format.h> <nlohmann/json.hpp>)

if(KVT_PCH)
  file(WRITE ${CMAKE_BINARY_DIR}/pch_vide.cpp "// Carries the precompiled headers.\n")
  add_library(kvt_pch OBJECT ${CMAKE_BINARY_DIR}/pch_vide.cpp)
  target_link_libraries(kvt_pch PRIVATE PkgConfig::FMT nlohmann_json::nlohmann_json)
  target_precompile_headers(kvt_pch PRIVATE ${KVT_ENTETES_PRECOMPILES})
endif()

# Sources that include stb_image (directly or through the tests' image_essai.h) build without them, and on
# their own: its SSE code does not compile after them.
function(kvt_sans_pch_stb cible)
  get_target_property(sources ${cible} SOURCES)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$" AND EXISTS ${s})
      file(STRINGS ${s} lignes REGEX "stb/stb_image\\.h|image_essai\\.h")
      if(lignes)
        set_source_files_properties(${s} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# Gives a library of src/ the shared precompiled headers.
function(kvt_precompiler cible)
  kvt_sans_pch_stb(${cible})
  if(NOT KVT_PCH)
    return()
  endif()
  target_precompile_headers(${cible} REUSE_FROM kvt_pch)
endfunction()

# The test programs' own, with GoogleTest (built on first use, so only when tests are built).
function(kvt_precompiler_tests cible)
  kvt_sans_pch_stb(${cible})
  if(NOT KVT_PCH)
    return()
  endif()
  if(NOT TARGET kvt_pch_tests)
    add_library(kvt_pch_tests OBJECT ${CMAKE_BINARY_DIR}/pch_vide.cpp)
    target_link_libraries(kvt_pch_tests PRIVATE PkgConfig::FMT nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
    target_precompile_headers(kvt_pch_tests PRIVATE ${KVT_ENTETES_PRECOMPILES} <gtest/gtest.h>)
  endif()
  target_precompile_headers(${cible} REUSE_FROM kvt_pch_tests)
endfunction()
