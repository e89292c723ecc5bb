#!/bin/bash
# A capture started from the window (headless, its polling and progress screen drawn every few ms)
# against "--essai-capture" of the same tree, trees A and B of bench/capture.sh, page cache warm; the
# frames' processor time during the capture. Never fails on the figures.
# Usage: bench/capture_fenetre.sh [build folder made with -DKVT_BENCH=ON] [work folder]
set -euo pipefail
construction=$(readlink -f "${1:-build-rel}")
travail="${2:-${TMPDIR:-/tmp}/kvt_bench_capture_fenetre}"
rm -rf "$travail"
mkdir -p "$travail"
trap 'rm -rf "$travail"' EXIT
source "$(dirname "$(readlink -f "$0")")/commun.sh"
export XDG_CONFIG_HOME="$travail/conf" KVT_CAPTURE_PAGE=

for nom in A B; do
  preparer_profil "$nom"
  t_essais=() t_fenetres=() trames=""
  for essai in $(seq 1 "$essais"); do
    for tour in $(ordre_alterne "$essai"); do
      sync
      if [ "$tour" = 1 ]; then
        debut=$(date +%s.%N)
        "$construction/korvanet-migration" --essai-capture "$profil" "$travail/essai_$nom" ABCD-EFGH > /dev/null
        fin=$(date +%s.%N)
        t_essais+=("$(awk -v a="$debut" -v b="$fin" 'BEGIN { printf "%.3f", b - a }')")
        rm -rf "$travail/essai_$nom"
      else
        mkdir -p "$travail/fenetre_$nom"
        read -r issue t p50 p99 max < <("$construction/bench/bench_capture_fenetre" "$profil" "$travail/fenetre_$nom")
        [ "$issue" = ok ] || echo "capture $nom depuis la fenêtre en échec"
        t_fenetres+=("$t")
        trames="médiane $p50 ms, 99e centile $p99 ms, maximum $max ms"
        rm -rf "$travail/fenetre_$nom"
      fi
    done
  done
  t_essai=$(meilleur "${t_essais[@]}")
  t_fenetre=$(meilleur "${t_fenetres[@]}")
  printf 'Arbre %s : --essai-capture %s s ; depuis la fenêtre %s s (rapport %s) ; trames pendant la capture : %s\n' \
    "$nom" "$t_essai" "$t_fenetre" "$(rapport "$t_fenetre" "$t_essai")" "$trames"
  rm -rf "$profil"
done
