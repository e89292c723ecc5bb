#!/bin/bash
# Linux restore benchmark: "--essai-linux" of a folder made by "--essai-capture" against cp -a of the same
# tree, on two trees made here (A = 4 files of 512 MiB, B = 20,000 files of 8 KiB in 200 folders), in
# alternating rounds, page cache warm, same file system; the fake package tools of tests/faux answer the
# plan. Prints the times of each round, the best of each, their ratio and the restore's peak memory.
# Never fails on the figures.
# Usage: bench/restauration_linux.sh [executable] [work folder]
set -euo pipefail
exe=$(readlink -f "${1:-build-rel/korvanet-migration}")
travail="${2:-${TMPDIR:-/tmp}/kvt_bench_restauration_linux}"
racine=$(dirname "$(dirname "$(readlink -f "$0")")")
rm -rf "$travail"
mkdir -p "$travail/tmp" "$travail/conf"
trap 'rm -rf "$travail"' EXIT
source "$racine/bench/commun.sh"

environnement_restauration

# seconds and peak kilobytes of a command (the profile and the migration folder read again, as the system may
# have let their cached pages go since the run before; dirty pages of the run before flushed first)
mesurer() {
  rechauffer_profil
  find "$travail/migration_$nom" -type f -exec cat {} + > /dev/null
  sync
  /usr/bin/time -f "%e %M" -o "$travail/mesure" "$@" > "$travail/sortie" 2>&1 || true
  tail -1 "$travail/mesure"
}

for nom in ${KVT_BENCH_ARBRES:-A B}; do
  preparer_profil "$nom"
  "$exe" --essai-capture "$profil" "$travail/migration_$nom" > /dev/null
  find "$travail/migration_$nom" -type f -exec cat {} + > /dev/null
  t_cps=() t_res=() m_res=() rapports=()
  for essai in $(seq 1 "$essais"); do
    rm -rf "$travail/cp_$nom" "$travail/maison_$nom"
    mkdir -p "$travail/maison_$nom"
    for tour in $(ordre_alterne "$essai"); do
      if [ "$tour" = 1 ]; then
        read -r t m < <(mesurer cp -a "$profil/Documents" "$travail/cp_$nom")
        t_cps+=("$t")
      else
        read -r t m < <(mesurer "$exe" --essai-linux "$travail/migration_$nom" "$travail/maison_$nom")
        grep -q "abîmés : \[\] ; erreurs : \[\]" "$travail/sortie" ||
          { echo "restauration $nom en échec :"; cat "$travail/sortie"; }
        t_res+=("$t")
        m_res+=("$m")
      fi
    done
    rapports+=("$(rapport "${t_res[-1]}" "${t_cps[-1]}")")
    echo "  arbre $nom, essai $essai : cp -a ${t_cps[-1]} s ; --essai-linux ${t_res[-1]} s (rapport ${rapports[-1]})"
  done
  t_cp=$(meilleur "${t_cps[@]}")
  t_re=$(meilleur "${t_res[@]}")
  printf 'Arbre %s : cp -a %s s ; restauration Linux %s s (rapport %s, mémoire max %s Mio)\n' "$nom" "$t_cp" \
    "$t_re" "$(rapport "$t_re" "$t_cp")" "$(( $(plus_grand "${m_res[@]}") / 1024 ))"
  # the two runs of each round side by side: steadier than the two best runs, which may come from different rounds
  printf '  (rapport médian des essais : %s)\n' "$(mediane "${rapports[@]}")"
  rm -rf "$profil" "$travail/migration_$nom" "$travail/cp_$nom" "$travail/maison_$nom"
done
