#!/bin/bash
# Capture benchmark of the Windows program under Wine: "--essai-capture" of korvanet-migration.exe under Wine
# against the Linux program's, on capture.sh's trees (A = 4 files of 512 MiB, B = 20,000 files of 8 KiB in
# 200 folders), page cache warm, both captures written to the same file system. Prints the best time of each
# on each tree and the ratio .exe/Linux; never fails on the figures.
# A capture of an old disk's profile also takes the folders at the root of the profile's drive, and Wine's
# Z: is this machine's whole tree: under Wine the profile lies on a drive of its own, X: of a Wine prefix
# kept for this benchmark (KVT_WINEPREFIX_BANC, else .cache/wine-banc), whose root holds only Users\profil_A
# or Users\profil_B. Each capture is checked to hold the tree and nothing else.
# Usage: bench/capture_wine.sh [Linux executable] [Windows executable] [work folder]
set -euo pipefail
racine=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
linux=$(readlink -f "${1:-build-rel/korvanet-migration}")
windows=$(readlink -f "${2:-build-windows-rel/korvanet-migration.exe}")
travail="${3:-${TMPDIR:-/tmp}/kvt_bench_capture_wine}"
[ -x "$linux" ] || { echo "programme Linux introuvable : $linux" >&2; exit 2; }
[ -f "$windows" ] || { echo "programme Windows introuvable : $windows" >&2; exit 2; }
rm -rf "$travail"
mkdir -p "$travail/lecteur/Users"
travail=$(readlink -f "$travail")

source "$racine/bench/commun.sh"

# The prefix's server stays up between the runs, so that each run pays only for starting its program.
export KVT_WINEPREFIX="${KVT_WINEPREFIX_BANC:-$racine/.cache/wine-banc}" KVT_WINE_PERSISTANCE=900
wine_essai="$racine/outils/wine-essai"
trap 'rm -rf "$travail"; rm -f "$KVT_WINEPREFIX/dosdevices/x:"; "$wine_essai" --arreter' EXIT

source "$racine/tests/support/prefixe_wine.sh"  # chemin_z

# seconds of a command (dirty pages of the run before are flushed first, so that no run pays for another's
# writes); its outputs in $travail/sortie
mesurer() {
  sync
  /usr/bin/time -f "%e" -o "$travail/mesure" "$@" > "$travail/sortie" 2>&1 || true
  tail -1 "$travail/mesure"
}

# Says what is wrong with the capture of tree $1 by $2 into $3, and counts it in $defauts: it must end,
# show one element (Documents) and hold as many files as the tree.
verifier() {
  local nom=$1 qui=$2 dossier=$3 elements copies attendus
  if ! grep -q "Capture terminée" "$travail/sortie"; then
    echo "  capture $qui de l'arbre $nom en échec :"
    sed 's/^/    /' "$travail/sortie"
    defauts=$((defauts + 1))
    return
  fi
  elements=$(grep -c '^  \[' "$travail/sortie" || true)
  if [ "$elements" != 1 ] || ! grep -q '^  \[Fichiers\] Documents — ' "$travail/sortie"; then
    echo "  capture $qui de l'arbre $nom : d'autres éléments que le profil ont été pris :"
    grep '^  \[' "$travail/sortie" | sed 's/^/    /'
    defauts=$((defauts + 1))
  fi
  copies=$(find "$dossier/fichiers" -type f | wc -l)
  attendus=$(find "$profil" -type f | wc -l)
  if [ "$copies" != "$attendus" ]; then
    echo "  capture $qui de l'arbre $nom : $copies fichier(s) copié(s) sur $attendus"
    defauts=$((defauts + 1))
  fi
}

echo "Machine : $(nproc) cœur(s) ; charge au départ : $(cut -d' ' -f1-3 /proc/loadavg)"
# The first run makes the prefix when it is missing; then X: leads to the folder that holds only the profile.
"$wine_essai" "$windows" --essai-inconnu > /dev/null 2>&1 || true
ln -sfn "$travail/lecteur" "$KVT_WINEPREFIX/dosdevices/x:"
# What starting the .exe costs under Wine (a switch that names no test mode: it ends at once), counted in
# its times below.
t_vides=()
for essai in $(seq 1 "$essais"); do t_vides+=("$(mesurer "$wine_essai" "$windows" --essai-inconnu)"); done
echo "Démarrage du .exe sous Wine (compris dans ses temps) : $(meilleur "${t_vides[@]}") s"

for nom in ${KVT_BENCH_ARBRES:-A B}; do
  preparer_profil "$nom" "$travail/lecteur/Users"
  capture_linux="$travail/capture_linux_$nom"
  capture_windows="$travail/capture_windows_$nom"
  t_linux=() t_windows=() defauts=0
  for essai in $(seq 1 "$essais"); do
    for tour in $(ordre_alterne "$essai"); do
      if [ "$tour" = 1 ]; then
        rm -rf "$capture_linux"
        t_linux+=("$(mesurer "$linux" --essai-capture "$profil" "$capture_linux")")
        verifier "$nom" Linux "$capture_linux"
        rm -rf "$capture_linux"
      else
        rm -rf "$capture_windows"
        t_windows+=("$(mesurer "$wine_essai" "$windows" --essai-capture "X:\\Users\\profil_$nom" \
          "$(chemin_z "$capture_windows")")")
        verifier "$nom" "du .exe" "$capture_windows"
        rm -rf "$capture_windows"
      fi
    done
    echo "  arbre $nom, essai $essai : Linux ${t_linux[-1]} s ; .exe sous Wine ${t_windows[-1]} s"
  done
  t_l=$(meilleur "${t_linux[@]}")
  t_w=$(meilleur "${t_windows[@]}")
  verification="chaque capture ne tenait que l'arbre, $(find "$profil" -type f | wc -l) fichier(s)"
  [ "$defauts" = 0 ] || verification="$defauts capture(s) fautive(s), ci-dessus"
  echo "Arbre $nom : Linux $t_l s ; .exe sous Wine $t_w s (rapport .exe/Linux $(rapport "$t_w" "$t_l")) ; $verification"
  rm -rf "$profil"
done
