#!/bin/bash
# Element choice benchmark: a profile of about 200 elements holding 50,000 files (190 application-data
# folders of 250 files, and Documents), warm in the page cache. Prints the frame processor time of the
# element choice while its measure runs, the measure's duration, and `du -s` of the same folders.
# Usage: bench/elements.sh [build folder made with -DKVT_BENCH=ON]
set -euo pipefail
construction=$(readlink -f "${1:-build-rel}")
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
profil="$travail/profil"
mkdir -p "$profil/Documents" "$profil/AppData/Roaming"
head -c $((4096 * 250)) /dev/urandom > "$travail/source.bin"
remplir() {
  mkdir -p "$1"
  split -b 4096 -a 3 -d "$travail/source.bin" "$1/f_"
}
for a in $(seq -w 1 190); do remplir "$profil/AppData/Roaming/Application_$a"; done
for d in $(seq -w 1 10); do remplir "$profil/Documents/dossier_$d"; done
rm -f "$travail/source.bin"
echo "fichiers : $(find "$profil" -type f | wc -l)"
du -s "$profil" > /dev/null
du -s "$profil" > /dev/null
essais="${KVT_BENCH_ESSAIS:-3}"
meilleur_du=
for i in $(seq 1 "$essais"); do
  debut=$(date +%s.%N)
  du -s "$profil" > /dev/null
  fin=$(date +%s.%N)
  t=$(awk -v a="$debut" -v b="$fin" 'BEGIN { printf "%.3f", b - a }')
  if [ -z "$meilleur_du" ] || awk -v a="$t" -v b="$meilleur_du" 'BEGIN { exit !(a < b) }'; then meilleur_du=$t; fi
done
echo "du -s : $meilleur_du s (meilleur de $essais)"
for i in $(seq 1 "$essais"); do
  USERPROFILE="$profil" XDG_CONFIG_HOME="$travail/conf" KVT_CAPTURE_PAGE= "$construction/bench/bench_choix_elements"
done
