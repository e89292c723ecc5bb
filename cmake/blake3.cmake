# Official BLAKE3 C sources shipped by Debian's librust-blake3-dev, with their SIMD
# variants (assembly, chosen at run time by blake3_dispatch.c), for Linux and for Windows.
file(GLOB KVT_BLAKE3_DOSSIERS LIST_DIRECTORIES true /usr/share/cargo/registry/blake3-*/c)
list(SORT KVT_BLAKE3_DOSSIERS)
list(POP_BACK KVT_BLAKE3_DOSSIERS KVT_BLAKE3_C)
if(NOT KVT_BLAKE3_C OR NOT EXISTS ${KVT_BLAKE3_C}/blake3.h)
  message(FATAL_ERROR "Sources C de BLAKE3 introuvables (paquet librust-blake3-dev)")
endif()
set(KVT_BLAKE3_SOURCES ${KVT_BLAKE3_C}/blake3.c ${KVT_BLAKE3_C}/blake3_dispatch.c ${KVT_BLAKE3_C}/blake3_portable.c)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  # The assembly of the system's calling convention (Windows: the GNU assembler's Windows files).
  if(WIN32)
    set(kvt_abi_blake3 windows_gnu)
  else()
    set(kvt_abi_blake3 unix)
  endif()
  list(APPEND KVT_BLAKE3_SOURCES
    ${KVT_BLAKE3_C}/blake3_sse2_x86-64_${kvt_abi_blake3}.S
    ${KVT_BLAKE3_C}/blake3_sse41_x86-64_${kvt_abi_blake3}.S
    ${KVT_BLAKE3_C}/blake3_avx2_x86-64_${kvt_abi_blake3}.S
    ${KVT_BLAKE3_C}/blake3_avx512_x86-64_${kvt_abi_blake3}.S)
  set(KVT_BLAKE3_DEFS "")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
  list(APPEND KVT_BLAKE3_SOURCES ${KVT_BLAKE3_C}/blake3_neon.c)
  set(KVT_BLAKE3_DEFS BLAKE3_USE_NEON=1)
else()
  set(KVT_BLAKE3_DEFS BLAKE3_NO_SSE2 BLAKE3_NO_SSE41 BLAKE3_NO_AVX2 BLAKE3_NO_AVX512)
endif()
add_library(blake3_officiel STATIC ${KVT_BLAKE3_SOURCES})
target_include_directories(blake3_officiel SYSTEM PUBLIC ${KVT_BLAKE3_C})
target_compile_definitions(blake3_officiel PRIVATE ${KVT_BLAKE3_DEFS})
set_target_properties(blake3_officiel PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
