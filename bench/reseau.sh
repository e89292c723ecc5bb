#!/bin/bash
# Transfer benchmark, inside a network namespace of its own holding only the loopback interface:
# "--essai-envoyer" to "--essai-recevoir" over 127.0.0.1 against "--essai-capture" of the same tree into
# a folder, on two trees made here (A = 4 files of 512 MiB, B = 20,000 files of 8 KiB in 200 folders).
# Prints the times of each round and, over the rounds, the best of each and the ratio (time until the
# receiver has finished / time of the folder capture), each side's own times (elapsed, user, system, taken
# from its fastest round) and the peak memory of each side. Never fails on the figures.
# The transfer's pairing code is also its protection code, so it seals a witness (a slow key derivation,
# on purpose) that the folder capture without a code does not: a folder capture with a protection code,
# as the window always makes one, is timed too, with the ratio to it.
# Usage (as root): bench/reseau.sh [executable] [work folder]
set -euo pipefail
if [ -z "${KVT_BENCH_ISOLE:-}" ]; then
  exec unshare --net env KVT_BENCH_ISOLE=1 sh -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
fi
exe="${1:-build-rel/korvanet-migration}"
travail="${2:-${TMPDIR:-/tmp}/kvt_bench_reseau}"
exe=$(readlink -f "$exe")
rm -rf "$travail"
mkdir -p "$travail"
trap 'rm -rf "$travail"' EXIT

source "$(dirname "$(readlink -f "$0")")/commun.sh"

maintenant() { date +%s.%N; }
# the folder capture's protection code in the rounds that have one (any code of the right form)
code_protection="KVTB-2345"

# One capture into a folder, with the protection code $1 when given: sets t_cap (seconds).
capture() {
  rechauffer_profil
  sync
  local debut
  debut=$(maintenant)
  "$exe" --essai-capture "$profil" "$travail/capture_$nom" "$@" \
    > "$travail/sortie_capture" 2>&1 || true
  t_cap=$(echo "$(maintenant) - $debut" | bc)
  grep -q "Capture terminée" "$travail/sortie_capture" || { echo "capture $nom en échec :"; cat "$travail/sortie_capture"; }
  rm -rf "$travail/capture_$nom"
}

# One transfer over loopback, until the receiver has finished: sets t_net and writes temps_envoyer and
# temps_recevoir (elapsed, user and system seconds, peak kilobytes).
transfert() {
  rechauffer_profil
  sync
  local fifo="$travail/recepteur" recepteur code debut
  rm -f "$fifo"
  mkfifo "$fifo"
  /usr/bin/time -f "%e %U %S %M" -o "$travail/temps_recevoir" "$exe" --essai-recevoir "$travail/recu_$nom" > "$fifo" 2>&1 &
  recepteur=$!
  exec 3< "$fifo"
  read -r _ code <&3
  debut=$(maintenant)
  /usr/bin/time -f "%e %U %S %M" -o "$travail/temps_envoyer" "$exe" --essai-envoyer "$profil" 127.0.0.1 "$code" \
    > "$travail/sortie_envoi" 2>&1 || true
  grep -q "Envoi terminé" "$travail/sortie_envoi" || kill "$recepteur" 2> /dev/null || true
  cat <&3 > "$travail/sortie_reception"
  wait "$recepteur" || true
  t_net=$(echo "$(maintenant) - $debut" | bc)
  exec 3<&-
  grep -q "Envoi terminé" "$travail/sortie_envoi" || { echo "envoi $nom en échec :"; cat "$travail/sortie_envoi"; }
  grep -q "Réception terminée : None" "$travail/sortie_reception" || { echo "réception $nom en échec :"; cat "$travail/sortie_reception"; }
  rm -rf "$travail/recu_$nom"
}

for nom in ${KVT_BENCH_ARBRES:-A B}; do
  preparer_profil "$nom"
  t_caps=() t_codes=() t_nets=() m_envs=() m_recs=() cotes=() rapports=() rapports_code=()
  for essai in $(seq 1 "$essais"); do
    for tour in $(ordre_alterne "$essai"); do
      if [ "$tour" = 1 ]; then
        # the two captures take turns at going first too
        for avec_code in $(ordre_alterne "$essai"); do
          if [ "$avec_code" = 1 ]; then
            capture
            t_caps+=("$t_cap")
          else
            capture "$code_protection"
            t_codes+=("$t_cap")
          fi
        done
      else
        transfert
      fi
    done
    t_nets+=("$t_net")
    read -r e_env u_env s_env m_env < <(tail -1 "$travail/temps_envoyer")
    read -r e_rec u_rec s_rec m_rec < <(tail -1 "$travail/temps_recevoir")
    m_envs+=("$m_env")
    m_recs+=("$m_rec")
    cote=$(printf 'envoi %.2f s (utilisateur %.2f, système %.2f) ; réception %.2f s (utilisateur %.2f, système %.2f)' \
      "$e_env" "$u_env" "$s_env" "$e_rec" "$u_rec" "$s_rec")
    cotes+=("$t_net $cote")
    rapports+=("$(rapport "$t_net" "${t_caps[-1]}")")
    rapports_code+=("$(rapport "$t_net" "${t_codes[-1]}")")
    printf '  %s, tour %s : capture dossier %.2f s, avec code %.2f s ; transfert %.2f s (rapport %s, %s avec code) ; %s\n' \
      "$nom" "$essai" "${t_caps[-1]}" "${t_codes[-1]}" "$t_net" "${rapports[-1]}" "${rapports_code[-1]}" "$cote"
  done
  t_cap=$(meilleur "${t_caps[@]}")
  t_code=$(meilleur "${t_codes[@]}")
  t_net=$(meilleur "${t_nets[@]}")
  printf 'Arbre %s : capture dossier %.2f s ; transfert %.2f s (rapport %s) ; mémoire max envoi %s Mio, réception %s Mio\n' \
    "$nom" "$t_cap" "$t_net" "$(rapport "$t_net" "$t_cap")" "$(( $(plus_grand "${m_envs[@]}") / 1024 ))" \
    "$(( $(plus_grand "${m_recs[@]}") / 1024 ))"
  printf '  (capture dossier avec code de protection %.2f s ; rapport %s)\n' "$t_code" "$(rapport "$t_net" "$t_code")"
  # the runs of each round side by side: steadier than the best runs, which may come from different rounds
  printf '  (rapport médian des tours : %s ; avec code : %s)\n' "$(mediane "${rapports[@]}")" "$(mediane "${rapports_code[@]}")"
  # each side's times in the fastest transfer
  printf '  (transfert le plus rapide : %s)\n' "$(printf '%s\n' "${cotes[@]}" | sort -g | head -1 | cut -d' ' -f2-)"
  rm -rf "$profil"
done
