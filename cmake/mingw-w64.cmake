# The Windows build: Debian's mingw-w64 cross compiler (x86_64, POSIX threads flavour, g++ 12), static
# runtime, Unicode Win32 API at the Windows 10 level. The third-party libraries come from
# outils/bibliotheques-windows.sh (KVT_PREFIXE_WINDOWS names its prefix; without it the script is run
# here, which builds them once). Test programs run under Wine (outils/wine-essai).
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10.0)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KVT_CIBLE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KVT_CIBLE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KVT_CIBLE_MINGW}-g++-posix)
set(CMAKE_ASM_COMPILER ${KVT_CIBLE_MINGW}-gcc-posix)
set(CMAKE_RC_COMPILER ${KVT_CIBLE_MINGW}-windres)
set(CMAKE_AR ${KVT_CIBLE_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KVT_CIBLE_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Unicode (W) functions, Windows 10 API level; every program linked statically (no DLL of the compiler's).
set(KVT_DEFINITIONS_WINDOWS "-DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DNTDDI_VERSION=0x0A000000")
set(CMAKE_C_FLAGS_INIT "${KVT_DEFINITIONS_WINDOWS}")
set(CMAKE_CXX_FLAGS_INIT "${KVT_DEFINITIONS_WINDOWS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The libraries' prefix: given, or built (once) by the script.
if(NOT KVT_PREFIXE_WINDOWS AND DEFINED ENV{KVT_PREFIXE_WINDOWS})
  set(KVT_PREFIXE_WINDOWS $ENV{KVT_PREFIXE_WINDOWS})
endif()
if(NOT KVT_PREFIXE_WINDOWS)
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../outils/bibliotheques-windows.sh
    OUTPUT_VARIABLE kvt_sortie_bibliotheques
    RESULT_VARIABLE kvt_issue_bibliotheques)
  if(NOT kvt_issue_bibliotheques EQUAL 0)
    message(FATAL_ERROR "Bibliothèques Windows non construites (outils/bibliotheques-windows.sh)")
  endif()
  string(STRIP "${kvt_sortie_bibliotheques}" kvt_sortie_bibliotheques)
  string(REGEX REPLACE ".*\n" "" kvt_sortie_bibliotheques "${kvt_sortie_bibliotheques}")
  set(KVT_PREFIXE_WINDOWS ${kvt_sortie_bibliotheques})
endif()
set(KVT_PREFIXE_WINDOWS ${KVT_PREFIXE_WINDOWS} CACHE PATH "Prefix of the cross-built Windows libraries")
# The toolchain file is read again by each compiler check: they see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KVT_PREFIXE_WINDOWS)

set(CMAKE_FIND_ROOT_PATH ${KVT_PREFIXE_WINDOWS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers from the prefix alone.
set(ENV{PKG_CONFIG_LIBDIR} ${KVT_PREFIXE_WINDOWS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Windows programs of the build (tests, fakes) run under Wine in the project's prefix.
get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../outils/wine-essai ABSOLUTE)
