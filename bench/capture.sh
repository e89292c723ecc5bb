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

arbre_a() {
  mkdir -p "$1"
  for i in 1 2 3 4; do head -c $((512 * 1024 * 1024)) /dev/urandom > "$1/gros_$i.bin"; done
}
arbre_b() {
  mkdir -p "$1"
  head -c $((20000 * 8192)) /dev/urandom > "$travail/source_b.bin"
  for d in $(seq -w 1 200); do
    mkdir -p "$1/dossier_$d"
    for f in $(seq -w 1 100); do
      n=$(( (10#$d - 1) * 100 + 10#$f - 1 ))
      dd if="$travail/source_b.bin" of="$1/dossier_$d/f_$f.dat" bs=8192 skip=$n count=1 status=none
    done
  done
  rm -f "$travail/source_b.bin"
}

# seconds and peak kilobytes of a command
# (dirty pages of the run before are flushed first, so that no run pays for another's writes)
mesurer() {
  sync
  /usr/bin/time -f "%e %M" -o "$travail/mesure" "$@" > "$travail/sortie" 2>&1 || true
  cat "$travail/mesure" | tail -1
}

# Best of three alternating runs: the page cache of a busy machine makes single runs noisy.
meilleur() { printf '%s\n' "$@" | sort -g | head -1; }

for nom in A B; do
  profil="$travail/profil_$nom"
  arbre_"${nom,,}" "$profil/Documents/arbre"
  find "$profil" -type f -exec cat {} + > /dev/null  # warm cache
  t_cps=() t_caps=() t_rsyncs=() m_caps=()
  for essai in 1 2 3; do
    read -r t m < <(mesurer cp -a "$profil/Documents" "$travail/cp_$nom")
    t_cps+=("$t")
    rm -rf "$travail/cp_$nom"
    if command -v rsync > /dev/null; then
      read -r t m < <(mesurer rsync -a "$profil/Documents/" "$travail/rsync_$nom/")
      t_rsyncs+=("$t")
      rm -rf "$travail/rsync_$nom"
    fi
    read -r t m < <(mesurer "$exe" --essai-capture "$profil" "$travail/capture_$nom")
    grep -q "Capture terminée" "$travail/sortie" || { echo "capture $nom en échec :"; cat "$travail/sortie"; }
    t_caps+=("$t")
    m_caps+=("$m")
    [ "$essai" = 3 ] || rm -rf "$travail/capture_$nom"
  done
  t_cp=$(meilleur "${t_cps[@]}")
  t_cap=$(meilleur "${t_caps[@]}")
  t_rsync="-"
  [ ${#t_rsyncs[@]} -gt 0 ] && t_rsync=$(meilleur "${t_rsyncs[@]}")
  m_cap=$(printf '%s\n' "${m_caps[@]}" | sort -g | tail -1)
  find "$travail/capture_$nom" -type f -printf '%i %p\n' | sort > "$travail/inodes_avant"
  read -r t_cap2 m_cap2 < <(mesurer "$exe" --essai-capture "$profil" "$travail/capture_$nom")
  find "$travail/capture_$nom" -type f -printf '%i %p\n' | sort > "$travail/inodes_apres"
  reecrits=$(comm -13 "$travail/inodes_avant" "$travail/inodes_apres" | { grep -v -e '/manifest.json$' -e '/controle.json$' || true; } | wc -l)
  ratio=$(echo "scale=2; $t_cap / $t_cp" | bc)
  printf 'Arbre %s : cp -a %s s ; rsync -a %s s ; capture %s s (rapport %s, mémoire max %s Mio) ; ' \
    "$nom" "$t_cp" "$t_rsync" "$t_cap" "$ratio" "$((m_cap / 1024))"
  printf 'seconde capture %s s (mémoire max %s Mio), fichiers réécrits : %s\n' "$t_cap2" "$((m_cap2 / 1024))" "$reecrits"
  rm -rf "$profil" "$travail/capture_$nom"
done
