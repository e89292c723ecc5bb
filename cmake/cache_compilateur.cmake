# Compiler cache: ccache, its folder under ~/.cache/korvanet-migration/ccache (XDG_CACHE_HOME honoured),
# kept across runs. Paths inside the clone are rewritten relative to it, the build folder is left out of
# the key, and __FILE__ (GoogleTest's assertions, in batches that include each source by its full path)
# names sources relative to the clone, so that clones in different folders share the entries; the
# sloppiness lets the precompiled headers' users hit. KVT_CACHE_COMPILATEUR=ON (outils/tester.sh) turns
# it on when ccache is there.
option(KVT_CACHE_COMPILATEUR "Compile through ccache, its folder under the user's cache folder" OFF)
set(KVT_CACHE_COMPILATEUR_TAILLE "20G" CACHE STRING "Size limit of the compiler cache")

if(KVT_CACHE_COMPILATEUR)
  find_program(KVT_CCACHE ccache)
  if(NOT KVT_CCACHE)
    message(WARNING "ccache not found: building without a compiler cache")
  else()
    if(DEFINED ENV{XDG_CACHE_HOME} AND IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
      set(dossier_cache "$ENV{XDG_CACHE_HOME}")
    else()
      set(dossier_cache "$ENV{HOME}/.cache")
    endif()
    set(lanceur env
      "CCACHE_DIR=${dossier_cache}/korvanet-migration/ccache"
      "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}"
      CCACHE_NOHASHDIR=1
      "CCACHE_IGNOREOPTIONS=-fmacro-prefix-map=*"
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_MAXSIZE=${KVT_CACHE_COMPILATEUR_TAILLE}"
      ${KVT_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${lanceur})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${lanceur})
    add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
  endif()
endif()
