# Trees of the benchmarks, sourced by capture.sh and reseau.sh (which set $travail):
# A = 4 files of 512 MiB; B = 20,000 files of 8 KiB in 200 folders.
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
