# Shared by capture.sh and reseau.sh (which set $travail): the trees and the reading of the figures.

# A = 4 files of 512 MiB; B = 20,000 files of 8 KiB in 200 folders.
arbre_a() {
  mkdir -p "$1"
  for i in 1 2 3 4; do head -c $((512 * 1024 * 1024)) /dev/urandom > "$1/gros_$i.bin"; done
}
arbre_b() {
  mkdir -p "$1"
  # each folder's 100 files cut from 800 KiB of random bytes in one go
  for d in $(seq -w 1 200); do
    mkdir -p "$1/dossier_$d"
    head -c 819200 /dev/urandom | split -b 8192 -a 3 --numeric-suffixes=1 --additional-suffix=.dat - "$1/dossier_$d/f_"
  done
}

# Tree $1 (A or B) made as the profile profil_$1 of the folder $2 ($travail when not given; the path set in
# $profil), then read once so that the page cache holds it.
preparer_profil() {
  profil="${2:-$travail}/profil_$1"
  arbre_"${1,,}" "$profil/Documents/arbre"
  rechauffer_profil
}

# Reads the profile again, before each timed run: the system may have let its cached pages go since the
# run before (a run that reads the disk measures the disk).
rechauffer_profil() {
  find "$profil" -type f -exec cat {} + > /dev/null
}

# Best of N alternating runs (KVT_BENCH_ESSAIS, 3 by default): a busy machine makes single runs noisy.
# KVT_BENCH_ARBRES picks the trees ("A B" by default).
essais="${KVT_BENCH_ESSAIS:-3}"
# "1 2" for an odd round, "2 1" for an even one: the run that goes second is slowed by the first one's
# writing back, so two programs compared take turns at going first.
ordre_alterne() { if [ $(( $1 % 2 )) = 1 ]; then echo "1 2"; else echo "2 1"; fi; }
meilleur() { printf '%s\n' "$@" | sort -g | head -1; }
plus_grand() { printf '%s\n' "$@" | sort -g | tail -1; }
mediane() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# a / b with two decimals, "-" when either is missing or b is zero
rapport() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'
}

# The environment of a restore run here ($racine is the source folder): the fake package tools of
# tests/faux answer the plan; temporary and settings files under $travail.
environnement_restauration() {
  export PATH="$racine/tests/faux:$PATH" TMPDIR="$travail/tmp" XDG_CONFIG_HOME="$travail/conf" KVT_SANS_LOGICIELS=
  export KVT_FAUX_SORTIES="$travail/sorties" KVT_FAUX_JOURNAL="$travail/appels.log"
  unset KVT_CAPTURE KVT_CAPTURE_PAGE KVT_AUTO KVT_TOUT
}
