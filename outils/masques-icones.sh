#!/usr/bin/env bash
# Builds outils/masques_icones.cpp with this machine's compiler and librsvg, and runs it into a folder.
#   outils/masques-icones.sh <output folder> pe|elf
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
sortie=$1
mkdir -p "$sortie"
# The host's libraries, whatever a cross build set.
unset PKG_CONFIG_LIBDIR PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -I"$racine/src" "$racine/outils/masques_icones.cpp" "$racine/src/ui/jeu_icones.cpp" \
  -o "$sortie/masques_icones" $(pkg-config --cflags --libs librsvg-2.0 cairo)
"$sortie/masques_icones" "$sortie" "$2"
