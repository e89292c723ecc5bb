#!/bin/bash
# Restore road benchmarks: the restore choice's frame time over 500 and 50,000 elements with 100 packages
# (headless), the opening of a 60 MB manifest (time, longest frame of the window meanwhile, peak memory),
# and the time from "Recevoir" to a listening reception with its beacon, inside a network namespace that
# holds only the loopback (root). Prints the figures; never fails on them.
# Usage: bench/restauration.sh [build folder made with -DKVT_BENCH=ON]
set -euo pipefail
construction=$(readlink -f "${1:-build-rel}")
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
export XDG_CONFIG_HOME="$travail/conf" HOME="$travail" KVT_THEME=clair
unset KVT_CAPTURE KVT_CAPTURE_PAGE KVT_AUTO
"$construction/bench/bench_choix_restauration"
unshare --net sh -c 'ip link set lo up && ip route add 255.255.255.255/32 dev lo src 127.0.0.1 && exec "$0"' \
  "$construction/bench/bench_recevoir"
