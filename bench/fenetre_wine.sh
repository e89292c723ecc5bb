#!/bin/bash
# Window benchmark of the Windows build under Wine, on a virtual X server (software OpenGL): the element
# choice's frame time over a small profile (processor time of the update and the draw lists, median and 99th
# percentile over 300 frames, as bench/fenetre.sh measures the home on Linux). Given a Linux build too, the
# same page over the same profile measured there. Prints the figures; never fails on them.
# Wine's prefix is one of its own (.cache/wine-banc), made with HOME in a temporary folder, its user's
# folders real ones and its drive Z: (this machine's whole file system) a network drive; its server is stopped
# at the end.
# Usage: bench/fenetre_wine.sh <Windows build folder made with -DKVT_BENCH=ON> [Linux build folder, same]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
windows=$(readlink -f "$1")
linux=$(readlink -f "${2:-}" 2>/dev/null || true)
travail=$(mktemp -d)
export KVT_WINEPREFIX=$racine/.cache/wine-banc
export KVT_WINEDEBUG=-all
export HOME=$travail/maison
mkdir -p "$HOME"
wine_essai=$racine/outils/wine-essai
trap '"$wine_essai" --arreter; rm -rf "$travail"' EXIT

cat >"$travail/mesurer.sh" <<'SCRIPT'
set -euo pipefail
wine_essai=$1
windows=$2
linux=$3
travail=$4
source "$5/tests/support/prefixe_wine.sh"
preparer_prefixe_wine
# The same profile for both systems: documents, pictures, the desktop, a few application-data folders.
remplir() {
  local p=$1
  for dossier in Documents Pictures Desktop; do
    rm -rf -- "${p:?}/$dossier"
    mkdir -p "$p/$dossier"
  done
  for i in $(seq 1 20); do head -c $((i * 40000)) /dev/zero >"$p/Documents/document_$i.pdf"; done
  for i in $(seq 1 20); do head -c 300000 /dev/zero >"$p/Pictures/photo_$i.jpg"; done
  printf 'note' >"$p/Desktop/note.txt"
  for a in Editeur Comptes Cartes Notes Lecteur; do
    mkdir -p "$p/AppData/Roaming/$a"
    printf 'x' >"$p/AppData/Roaming/$a/reglages.ini"
  done
}
remplir "$utilisateur"
export KVT_TAILLE=1240x800 KVT_THEME=clair KVT_CAPTURE_PAGE=elements
unset KVT_CAPTURE KVT_AUTO KVT_CAPTURE_IMAGE KVT_CAPTURE_APROPOS
echo "Windows, sous Wine :"
"$wine_essai" "$windows/bench/bench_fenetre.exe"
if [ -n "$linux" ]; then
  remplir "$travail/profil"
  echo "Linux :"
  USERPROFILE="$travail/profil" XDG_CONFIG_HOME="$travail/conf" "$linux/bench/bench_fenetre"
fi
SCRIPT
"$racine/tests/support/xvfb-essai" -s "-screen 0 1600x1000x24" \
  bash "$travail/mesurer.sh" "$wine_essai" "$windows" "$linux" "$travail" "$racine"
