#!/bin/bash
# Capture benchmark: "--essai-capture" against cp -a (and rsync -a when installed) on two trees made here,
# A = 4 files of 512 MiB and B = 20,000 files of 8 KiB in 200 folders, page cache warm, same file system.
# Prints the times, the ratios and the peak memory, then checks that a second capture into the same
# folder rewrites no file. Never fails on the figures.
# Usage: bench/capture.sh [executable] [work folder]
set -euo pipefail
exe="${1:-build-rel/korvanet-migration}"
travail="${2:-${TMPDIR:-/tmp}/kvt_bench_capture}"
exe=$(readlink -f "$exe")
rm -rf "$travail"
mkdir -p "$travail"
trap 'rm -rf "$travail"' EXIT

source "$(dirname "$(readlink -f "$0")")/commun.sh"

# seconds and peak kilobytes of a command
# (dirty pages of the run before are flushed first, so that no run pays for another's writes)
mesurer() {
  rechauffer_profil
  sync
  /usr/bin/time -f "%e %M" -o "$travail/mesure" "$@" > "$travail/sortie" 2>&1 || true
  cat "$travail/mesure" | tail -1
}

for nom in ${KVT_BENCH_ARBRES:-A B}; do
  preparer_profil "$nom"
  t_cps=() t_caps=() t_rsyncs=() m_caps=() rapports=()
  for essai in $(seq 1 "$essais"); do
    rm -rf "$travail/capture_$nom"
    for tour in $(ordre_alterne "$essai"); do
      if [ "$tour" = 1 ]; then
        read -r t m < <(mesurer cp -a "$profil/Documents" "$travail/cp_$nom")
        t_cps+=("$t")
        rm -rf "$travail/cp_$nom"
        if command -v rsync > /dev/null; then
          read -r t m < <(mesurer rsync -a "$profil/Documents/" "$travail/rsync_$nom/")
          t_rsyncs+=("$t")
          rm -rf "$travail/rsync_$nom"
        fi
      else
        read -r t m < <(mesurer "$exe" --essai-capture "$profil" "$travail/capture_$nom")
        grep -q "Capture terminée" "$travail/sortie" || { echo "capture $nom en échec :"; cat "$travail/sortie"; }
        t_caps+=("$t")
        m_caps+=("$m")
      fi
    done
    rapports+=("$(rapport "${t_caps[-1]}" "${t_cps[-1]}")")
    echo "  arbre $nom, essai $essai : cp -a ${t_cps[-1]} s ; capture ${t_caps[-1]} s (rapport ${rapports[-1]})"
  done
  t_cp=$(meilleur "${t_cps[@]}")
  t_cap=$(meilleur "${t_caps[@]}")
  t_rsync="-"
  [ ${#t_rsyncs[@]} -gt 0 ] && t_rsync=$(meilleur "${t_rsyncs[@]}")
  m_cap=$(plus_grand "${m_caps[@]}")
  find "$travail/capture_$nom" -type f -printf '%i %p\n' | sort > "$travail/inodes_avant"
  read -r t_cap2 m_cap2 < <(mesurer "$exe" --essai-capture "$profil" "$travail/capture_$nom")
  find "$travail/capture_$nom" -type f -printf '%i %p\n' | sort > "$travail/inodes_apres"
  reecrits=$(comm -13 "$travail/inodes_avant" "$travail/inodes_apres" | { grep -v -e '/manifest.json$' -e '/controle.json$' || true; } | wc -l)
  printf 'Arbre %s : cp -a %s s ; rsync -a %s s ; capture %s s (rapport %s sur cp, %s sur rsync, mémoire max %s Mio) ; ' \
    "$nom" "$t_cp" "$t_rsync" "$t_cap" "$(rapport "$t_cap" "$t_cp")" "$(rapport "$t_cap" "$t_rsync")" "$((m_cap / 1024))"
  printf 'seconde capture %s s (mémoire max %s Mio), fichiers réécrits : %s\n' "$t_cap2" "$((m_cap2 / 1024))" "$reecrits"
  # the two runs of each round side by side: steadier than the two best runs, which may come from different rounds
  printf '  (rapport médian des essais sur cp : %s)\n' "$(mediane "${rapports[@]}")"
  rm -rf "$profil" "$travail/capture_$nom"
done
