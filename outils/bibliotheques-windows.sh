#!/usr/bin/env bash
# Cross-builds for Windows (mingw-w64, static) the libraries the program links, from Debian's own source
# packages: libsodium, PCRE2, GLFW, Dear ImGui (core, imgui_stdlib, the GLFW and OpenGL 3 back ends),
# fmt, GoogleTest and the part of ICU's common library the program calls (with an empty data library).
# nlohmann-json and stb, header only, are linked in from their Debian packages. Each library is configured
# for what the program uses (no tests, tools, examples or documentation), and the libraries are built side
# by side: the configuration steps, one core each, overlap the compilations.
#
# The result lands in a cache folder of the user's, shared by every clone of the project like an installed
# dependency (KVT_CACHE_WINDOWS, else $XDG_CACHE_HOME/korvanet-migration/windows, ~/.cache by default), keyed
# by a hash of this recipe and of the compilers and sources it takes from the system: a second run, from
# any clone, builds nothing. Runs sharing the cache wait for each other's build of the same key. Prints the
# prefix folder (include/, lib/, lib/pkgconfig/) on its last line; each library's log is in journaux/
# beside it.
# KVT_TACHES: parallel jobs of each library's build (default: the number of cores).
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
recette="$racine/outils/bibliotheques-windows.sh"
cache=${KVT_CACHE_WINDOWS:-${XDG_CACHE_HOME:-${HOME:?}/.cache}/korvanet-migration/windows}
taches=${KVT_TACHES:-$(nproc)}

bash "$racine/outils/installer-dependances.sh" windows >&2

cible=x86_64-w64-mingw32
cc=$cible-gcc-posix
cxx=$cible-g++-posix
# What else the result depends on: the cross compilers' and GoogleTest's packages (their versions change
# with an update of the system, unlike the recipe).
cle=$( {
  cat "$recette"
  "$cxx" --version | head -n 1
  dpkg-query -W -f '${Package} ${Version}\n' g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev googletest 2>/dev/null || true
} | sha256sum | cut -c1-16)
base="$cache/$cle"
prefixe="$base/prefixe"
mkdir -p "$cache"

# One build at a time per recipe; a finished one is reused as it is.
exec 9>"$cache/$cle.verrou"
flock 9
if [ -f "$base/fini" ]; then
  echo "$prefixe"
  exit 0
fi
rm -rf "$base"
mkdir -p "$prefixe/include" "$prefixe/lib/pkgconfig" "$base/journaux" "$base/sources" "$base/construction"
journaux="$base/journaux"
debut=$(date +%s)

# Each step's output goes to its log; a failure shows the end of it.
etape() {
  local nom=$1
  shift
  local debut_etape
  debut_etape=$(date +%s)
  echo "bibliothèques Windows : $nom" >&2
  # In a subshell of its own, out of any condition: the step stops at its first failing command (a
  # condition would turn errexit off inside the step, and a failure followed by a success would pass).
  local code=0
  set +e
  (
    set -e
    "$@"
  ) >"$journaux/$nom.log" 2>&1
  code=$?
  set -e
  if [ "$code" -ne 0 ]; then
    echo "échec de $nom (journal : $journaux/$nom.log) :" >&2
    tail -n 30 "$journaux/$nom.log" >&2
    return 1
  fi
  echo "bibliothèques Windows : $nom en $(($(date +%s) - debut_etape)) s" >&2
}

# Steps run side by side: each started with `en_parallele NAME FUNCTION...`, all awaited by `attendre_etapes`
# (never called as a condition), which fails when one of them failed (each has already said why).
etapes_en_cours=()
en_parallele() {
  etape "$@" &
  etapes_en_cours+=($!)
}
attendre_etapes() {
  local pid echec=0
  for pid in "${etapes_en_cours[@]}"; do wait "$pid" || echec=1; done
  etapes_en_cours=()
  return "$echec"
}

# A deb-src entry for each Debian entry of the system, when the system has none.
sources_debian() {
  if grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  local ajout
  ajout=$(mktemp)
  {
    if [ -f /etc/apt/sources.list ]; then
      grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' || true
    fi
  } >"$ajout.list"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas: each one whose Types holds "deb" is repeated with "Types: deb-src".
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done >"$ajout"
  if [ -s "$ajout" ]; then "${sudo_cmd[@]}" install -m 644 "$ajout" /etc/apt/sources.list.d/korvanet-sources.sources; fi
  if [ -s "$ajout.list" ]; then "${sudo_cmd[@]}" install -m 644 "$ajout.list" /etc/apt/sources.list.d/korvanet-sources.list; fi
  rm -f "$ajout" "$ajout.list"
  "${sudo_cmd[@]}" apt-get update -q
}

# The source packages, unpacked in sources/ (the folder of each is found by its name).
# A version that the archive no longer serves (an update replaced on the mirror) falls back to the
# release's own.
telecharger() {
  cd "$base/sources"
  local publication
  publication=$(. /etc/os-release && echo "$VERSION_CODENAME")
  for paquet in libsodium pcre2 glfw3 imgui fmtlib icu; do
    apt-get source -q --download-only "$paquet" || apt-get source -q --download-only "$paquet/$publication"
  done
  # Unpacked (with Debian's patches) side by side.
  local pids=() dsc
  for dsc in *.dsc; do
    dpkg-source -q -x "$dsc" >"${dsc%.dsc}.deballage.log" 2>&1 &
    pids+=($!)
  done
  local pid echec=0
  for pid in "${pids[@]}"; do wait "$pid" || echec=1; done
  if [ "$echec" -ne 0 ]; then cat ./*.deballage.log; return 1; fi
}

dossier_source() { find "$base/sources" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | sort | tail -n 1; }

options_c="-O2 -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00"

# A CMake project configured for the cross compiler, built and installed into the prefix.
cmake_croise() {
  local source=$1 construction=$2
  shift 2
  cmake -S "$source" -B "$construction" -G Ninja \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_RC_COMPILER="$cible-windres" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$options_c" -DCMAKE_CXX_FLAGS="$options_c" \
    -DCMAKE_INSTALL_PREFIX="$prefixe" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_FIND_ROOT_PATH="$prefixe" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY "$@"
  cmake --build "$construction" -j "$taches"
  cmake --install "$construction"
}

sodium() {
  local src
  src=$(dossier_source libsodium)
  cd "$src"
  if [ ! -x configure ]; then ./autogen.sh -s; fi
  mkdir -p "$base/construction/sodium"
  cd "$base/construction/sodium"
  "$src/configure" --host="$cible" --prefix="$prefixe" --disable-shared --enable-static \
    --disable-dependency-tracking --disable-ssp CC="$cc" CFLAGS="$options_c"
  make -j "$taches" -C src/libsodium install
  make install-pkgconfigDATA
  # Static users must say so (no dllimport).
  sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DSODIUM_STATIC/' "$prefixe/lib/pkgconfig/libsodium.pc"
}

# 8-bit only, without the JIT compiler (the program never asks for it), grep or tests.
pcre2() {
  cmake_croise "$(dossier_source pcre2)" "$base/construction/pcre2" \
    -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF -DPCRE2_SUPPORT_JIT=OFF \
    -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_LIBBZ2=OFF -DPCRE2_SUPPORT_LIBZ=OFF \
    -DPCRE2_SUPPORT_LIBEDIT=OFF -DPCRE2_SUPPORT_LIBREADLINE=OFF
  local pc="$prefixe/lib/pkgconfig/libpcre2-8.pc"
  if [ ! -f "$pc" ]; then
    cat >"$pc" <<EOF
prefix=$prefixe
Name: libpcre2-8
Description: PCRE2, 8-bit, static
Version: 10
Libs: -L\${prefix}/lib -lpcre2-8
Cflags: -I\${prefix}/include
EOF
  fi
  sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DPCRE2_STATIC/' "$pc"
  # The static library is named as on Linux whatever the build called it.
  if [ ! -f "$prefixe/lib/libpcre2-8.a" ] && [ -f "$prefixe/lib/libpcre2-8-static.a" ]; then
    cp "$prefixe/lib/libpcre2-8-static.a" "$prefixe/lib/libpcre2-8.a"
  fi
}

glfw() {
  cmake_croise "$(dossier_source glfw3)" "$base/construction/glfw" \
    -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF -DGLFW_INSTALL=ON
}

fmt() {
  cmake_croise "$(dossier_source fmtlib)" "$base/construction/fmt" -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON
}

googletest() {
  cmake_croise /usr/src/googletest "$base/construction/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=OFF
}

# Debian's Dear ImGui source has no build file for a library: core, imgui_stdlib and the two back ends
# (not the demonstration window) compiled as one static library, headers laid out as Debian's libimgui-dev lays them.
imgui() {
  local src
  src=$(dossier_source imgui)
  local projet="$base/construction/imgui-projet"
  mkdir -p "$projet"
  cat >"$projet/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(imgui CXX)
set(S "$src")
add_library(imgui STATIC \${S}/imgui.cpp \${S}/imgui_draw.cpp \${S}/imgui_tables.cpp \${S}/imgui_widgets.cpp
  \${S}/misc/cpp/imgui_stdlib.cpp \${S}/backends/imgui_impl_glfw.cpp
  \${S}/backends/imgui_impl_opengl3.cpp)
target_include_directories(imgui PRIVATE \${S} \${S}/backends "$prefixe/include")
install(TARGETS imgui ARCHIVE DESTINATION lib)
EOF
  cmake_croise "$projet" "$base/construction/imgui"
  local inc="$prefixe/include/imgui"
  mkdir -p "$inc/backends"
  cp "$src"/imgui.h "$src"/imconfig.h "$src"/imgui_internal.h "$src"/imstb_*.h "$src"/misc/cpp/imgui_stdlib.h "$inc/"
  cp "$src"/backends/imgui_impl_glfw.h "$src"/backends/imgui_impl_opengl3.h "$src"/backends/imgui_impl_opengl3_loader.h \
    "$inc/backends/"
  cat >"$prefixe/lib/pkgconfig/imgui.pc" <<EOF
prefix=$prefixe
Name: imgui
Description: Dear ImGui with its GLFW and OpenGL 3 back ends, static
Version: 1.86
Requires: glfw3
Libs: -L\${prefix}/lib -limgui -lopengl32 -limm32
Cflags: -I\${prefix}/include/imgui -I\${prefix}/include/stb
EOF
}

# The sources of ICU's common library that the program's calls need (UTF-8, character properties and
# their integer values such as the East Asian width, case mapping and folding, all built into them;
# UnicodeString's case mapping in the root locale), with the empty data library: nothing the program uses
# needs ICU's data file. A call of ICU that needs another file shows
# as an undefined symbol at the link: its file (common/<name>.cpp) is then added here.
icu_sources_communes=(
  appendable bmpset bytesinkutil bytestream bytestrie charstr cmemory cstring edits emojiprops
  loadednormalizer2impl localebuilder locid loclikely locmap normalizer2 normalizer2impl patternprops propname
  putil resource stringpiece uarrsort ubidi_props ucase uchar ucharstrie ucharstrieiterator ucln_cmn ucmndata
  ucol_swp ucptrie udata udatamem udataswp uenum uhash uinvchar uloc uloc_keytype uloc_tag umapfile umath
  umutablecptrie umutex unifilt unifunct uniset unisetspan unistr unistr_case unistr_case_locale uobject
  uprops uresbund uresdata uscript_props ustrcase ustrcase_locale ustrenum ustring ustrtrns utf_impl util
  utrace utrie2 utrie_swap uvector uvectr32 wintz
)

icu() {
  local src
  src=$(dossier_source icu)/source
  local projet="$base/construction/icu-projet"
  mkdir -p "$projet"
  local fichiers="" nom
  for nom in "${icu_sources_communes[@]}"; do fichiers+=" \"$src/common/$nom.cpp\""; done
  cat >"$projet/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(icu CXX)
add_library(icuuc STATIC $fichiers)
target_include_directories(icuuc PRIVATE "$src/common")
target_compile_definitions(icuuc PRIVATE U_COMMON_IMPLEMENTATION U_STATIC_IMPLEMENTATION U_ATTRIBUTE_DEPRECATED=
  U_DISABLE_RENAMING=0 UCONFIG_NO_FILE_IO=0)
add_library(icudata STATIC "$src/stubdata/stubdata.cpp")
target_include_directories(icudata PRIVATE "$src/common")
target_compile_definitions(icudata PRIVATE U_STATIC_IMPLEMENTATION)
install(TARGETS icuuc icudata ARCHIVE DESTINATION lib)
EOF
  cmake_croise "$projet" "$base/construction/icu"
  mkdir -p "$prefixe/include/unicode"
  cp "$src"/common/unicode/*.h "$prefixe/include/unicode/"
  cat >"$prefixe/lib/pkgconfig/icu-uc.pc" <<EOF
prefix=$prefixe
Name: icu-uc
Description: ICU common library, static, without data
Version: 72
Libs: -L\${prefix}/lib -licuuc -licudata -ladvapi32
Cflags: -I\${prefix}/include -DU_STATIC_IMPLEMENTATION
EOF
}

# Dear ImGui's back end includes GLFW's header: GLFW first.
glfw_imgui() {
  glfw
  imgui
}

# Header-only libraries, from their Debian packages.
entetes() {
  ln -sfn /usr/include/nlohmann "$prefixe/include/nlohmann"
  ln -sfn /usr/include/stb "$prefixe/include/stb"
}

etape sources-debian sources_debian
etape telechargement telecharger
etape entetes entetes
# The longest first: libsodium's configuration runs on one core while the others compile.
en_parallele sodium sodium
en_parallele icu icu
en_parallele pcre2 pcre2
en_parallele fmt fmt
en_parallele googletest googletest
en_parallele glfw-imgui glfw_imgui
attendre_etapes

rm -rf "$base/construction" "$base/sources"
touch "$base/fini"
echo "bibliothèques Windows construites en $(($(date +%s) - debut)) s" >&2
echo "$prefixe"
