#!/bin/bash
# Restore from the window against "--essai-linux" of the same folder: trees A (4 files of 512 MiB) and B
# (20,000 files of 8 KiB) captured with "--essai-capture", then restored into a fresh home by each in
# alternating rounds, page cache warm; the fake package tools of tests/faux answer the plan, no package is
# ticked. Prints the best time of each, their ratio, and the window's frame processor time during the
# restore. Never fails on the figures.
# Usage: bench/restauration_fenetre.sh [build folder made with -DKVT_BENCH=ON] [work folder]
set -euo pipefail
construction=$(readlink -f "${1:-build-rel}")
travail="${2:-${TMPDIR:-/tmp}/kvt_bench_restauration}"
racine=$(dirname "$(dirname "$(readlink -f "$0")")")
rm -rf "$travail"
mkdir -p "$travail/tmp" "$travail/conf"
trap 'rm -rf "$travail"' EXIT
source "$racine/bench/commun.sh"

environnement_restauration
exe="$construction/korvanet-migration"

secondes() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

for nom in A B; do
  preparer_profil "$nom"
  "$exe" --essai-capture "$profil" "$travail/migration_$nom" > /dev/null
  rm -rf "$profil"
  find "$travail/migration_$nom" -type f -exec cat {} + > /dev/null
  t_essais=() t_fenetres=()
  for essai in $(seq 1 "$essais"); do
    rm -rf "$travail/maison_essai" "$travail/maison_fenetre"
    mkdir -p "$travail/maison_essai" "$travail/maison_fenetre"
    for tour in $(ordre_alterne "$essai"); do
      sync
      if [ "$tour" = 1 ]; then
        debut=$(date +%s.%N)
        "$exe" --essai-linux "$travail/migration_$nom" "$travail/maison_essai" > /dev/null
        fin=$(date +%s.%N)
        t_essais+=("$(secondes "$debut" "$fin")")
      else
        t=$(KVT_CIBLE="$travail/maison_fenetre" "$construction/bench/bench_restauration_fenetre" \
            "$travail/migration_$nom" 2> "$travail/trames")
        t_fenetres+=("$t")
      fi
    done
    echo "  arbre $nom, essai $essai : --essai-linux ${t_essais[-1]} s ; $(cat "$travail/trames")"
  done
  t_essai=$(meilleur "${t_essais[@]}")
  t_fenetre=$(meilleur "${t_fenetres[@]}")
  printf 'Arbre %s : --essai-linux %s s ; depuis la fenêtre %s s (rapport %s)\n' "$nom" "$t_essai" "$t_fenetre" \
    "$(rapport "$t_fenetre" "$t_essai")"
  rm -rf "$travail/migration_$nom" "$travail/maison_essai" "$travail/maison_fenetre"
done
