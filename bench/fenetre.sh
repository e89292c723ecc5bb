#!/bin/bash
# Window benchmark under a virtual X server (software OpenGL): the home screen's frame time (processor time
# of the update and the draw lists, median and 99th percentile over 300 frames), the time from start-up to
# the first frame, and the processor time the program uses over 10 s with no input. Prints the figures;
# never fails on them.
# Usage: bench/fenetre.sh [build folder made with -DKVT_BENCH=ON]
set -euo pipefail
construction=$(readlink -f "${1:-build-rel}")
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

cat > "$travail/mesurer.sh" <<'SCRIPT'
set -euo pipefail
construction=$1
travail=$2
export KVT_TAILLE=1240x800 KVT_THEME=clair XDG_CONFIG_HOME="$travail/conf"
unset KVT_CAPTURE KVT_CAPTURE_PAGE KVT_AUTO
"$construction/bench/bench_fenetre"

# Idle: started, left 2 s to settle, then its processor ticks counted over 10 s.
"$construction/korvanet-migration" &
pid=$!
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
avant=$(ticks "$pid")
sleep 10
apres=$(ticks "$pid")
kill "$pid"
wait "$pid" 2>/dev/null || true
hz=$(getconf CLK_TCK)
awk -v t=$((apres - avant)) -v hz="$hz" \
  'BEGIN { printf "au repos, sans entrée, sur 10 s : %.2f s de processeur (%.1f %%)\n", t / hz, 100 * t / hz / 10 }'
SCRIPT
xvfb-run -a -s "-screen 0 1600x1000x24" bash "$travail/mesurer.sh" "$construction" "$travail"
