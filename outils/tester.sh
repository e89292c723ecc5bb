#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the tests of code shared between threads under ThreadSanitizer, then the
# Windows build (mingw-w64) with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash outils/installer-dependances.sh

coeurs=$(nproc)
# Many tests wait on a child, a delay or a virtual X server: twice as many tests as cores keep them busy
# (KVT_ESSAIS_PARALLELES sets another number).
essais_paralleles=${KVT_ESSAIS_PARALLELES:-$((coeurs * 2))}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# The libraries for Windows are cross-built once from Debian's sources, then taken from the cache: side by
# side with the Linux stages, at a lower priority (their configuration steps fill the cores the Linux
# stages leave idle).
sortie_bibliotheques=$(mktemp)
journal_bibliotheques=$(mktemp)
nice -n 10 bash outils/bibliotheques-windows.sh >"$sortie_bibliotheques" 2>"$journal_bibliotheques" &
pid_bibliotheques=$!
trap 'kill "$pid_bibliotheques" 2>/dev/null || true; rm -f "$sortie_bibliotheques" "$journal_bibliotheques"' EXIT

# The builds compile through ccache (cmake/cache_compilateur.cmake), its cache kept on this machine across
# runs and clones; each stage also says how many of its compilations the cache served.
cache_compilateur=(-DKVT_CACHE_COMPILATEUR=ON)
export CCACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/korvanet-migration/ccache
compte_ccache() {
  ccache --print-stats 2>/dev/null | awk '$1 ~ /^(direct|preprocessed)_cache_hit$/ { s += $2 } END { print s + 0 }'
  ccache --print-stats 2>/dev/null | awk '$1 == "cache_miss" { s += $2 } END { print s + 0 }'
}
mapfile -t ccache_avant < <(compte_ccache)

# Each stage says how long it took.
debut_etape=$(date +%s)
fin_etape() {
  mapfile -t ccache_apres < <(compte_ccache)
  echo "tester.sh : $1 en $(($(date +%s) - debut_etape)) s (cache du compilateur :" \
    "$((ccache_apres[0] - ccache_avant[0])) trouvées, $((ccache_apres[1] - ccache_avant[1])) compilées)" >&2
  ccache_avant=("${ccache_apres[@]}")
  debut_etape=$(date +%s)
}

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVT_SANITIZE=address,undefined "${cache_compilateur[@]}"
cmake --build build-asan -j "$coeurs"
ctest --test-dir build-asan --output-on-failure -j "$essais_paralleles"
fin_etape "Linux, AddressSanitizer et UndefinedBehaviorSanitizer"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVT_SANITIZE=thread -DKVT_TESTS_THREADS_SEULS=ON "${cache_compilateur[@]}"
cmake --build build-tsan -j "$coeurs"
ctest --test-dir build-tsan --output-on-failure -j "$essais_paralleles"
fin_etape "Linux, ThreadSanitizer"

if ! wait "$pid_bibliotheques"; then
  cat "$journal_bibliotheques" >&2
  exit 1
fi
cat "$journal_bibliotheques"
fin_etape "attente des bibliothèques Windows"
prefixe_windows=$(tail -n 1 "$sortie_bibliotheques")
# Without debugging information (no build type): the stage's build takes about a third less time, and its
# tests under Wine start faster; assertions stay on.
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE= \
  -DKVT_PREFIXE_WINDOWS="$prefixe_windows" -DKVT_PROGRAMME_LINUX="$PWD/build-asan/korvanet-migration" \
  "${cache_compilateur[@]}"
cmake --build build-windows -j "$coeurs"
fin_etape "construction Windows"
# Wine's server of the run ends with it.
trap 'outils/wine-essai --arreter; rm -f "$sortie_bibliotheques" "$journal_bibliotheques"' EXIT
ctest --test-dir build-windows --output-on-failure -j "$essais_paralleles"
fin_etape "essais sous Wine"
