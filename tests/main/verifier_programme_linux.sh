#!/usr/bin/env bash
# Checks the Linux program as built: librsvg and the libraries it brings are not loaded when the program
# starts (the first icon drawn loads them), so that a run without the window starts quickly.
#   verifier_programme_linux.sh <korvanet-migration>
set -uo pipefail
exe=$1
liste=$(ldd "$exe") || {
  echo "ÉCHEC : ldd $exe" >&2
  exit 1
}
grep -q 'libglfw' <<<"$liste" || {
  echo "ÉCHEC : liste des bibliothèques illisible" >&2
  exit 1
}
echecs=0
for nom in librsvg-2 libcairo libgobject-2.0 libglib-2.0 libpango-1.0 libgdk_pixbuf-2.0; do
  if grep -q "^[[:space:]]*$nom\.so" <<<"$liste"; then
    echo "ÉCHEC : $nom chargée au démarrage" >&2
    echecs=$((echecs + 1))
  fi
done
exit $((echecs > 0))
