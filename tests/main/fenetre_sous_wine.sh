#!/usr/bin/env bash
# The Windows program's window under Wine, on a virtual X server of its own: it shows within a generous
# deadline and the program still runs then. Wine's prefix is one of its own (.cache/wine-fenetre), its
# server stopped at the end: a server outlives its X display otherwise.
#   fenetre_sous_wine.sh <korvanet-migration.exe> <source tree>
set -u
exe=$1
racine=$2
export KVT_WINEPREFIX=$racine/.cache/wine-fenetre
export KVT_WINEDEBUG=-all
resultats=$(mktemp -d)
trap 'rm -rf "$resultats"' EXIT

# Wine 8 now and then leaves a program hanging at its start, in its first window-class registration
# (win32u waits for ever on its display driver's one-time set-up): a program still running without a window
# after the deadline is stopped with the prefix's server and started once more (said on the error output).
"$racine/tests/support/xvfb-essai" -s "-screen 0 1600x1000x24" sh -c '
  for essai in 1 2; do
    rm -f "$3/vue" "$3/vivant"
    "$1" "$2" >"$3/sortie" 2>&1 &
    p=$!
    if timeout 180 xdotool search --sync --onlyvisible --name "^Korvanet Migration\$" >/dev/null 2>&1; then
      echo >"$3/vue"
    fi
    if kill -0 $p 2>/dev/null; then echo >"$3/vivant"; fi
    "$1" --arreter
    wait $p 2>/dev/null
    if [ -f "$3/vue" ] || [ ! -f "$3/vivant" ]; then break; fi
    [ "$essai" -eq 1 ] && echo "fenêtre absente, programme bloqué à son démarrage : nouvel essai" >&2
  done
  exit 0' sh "$racine/outils/wine-essai" "$exe" "$resultats"

echecs=0
if [ ! -f "$resultats/vue" ]; then
  echo "ÉCHEC : la fenêtre « Korvanet Migration » n'est pas apparue" >&2
  echecs=1
fi
if [ ! -f "$resultats/vivant" ]; then
  echo "ÉCHEC : le programme s'est arrêté" >&2
  echecs=1
fi
if [ "$echecs" -ne 0 ]; then
  cat "$resultats/sortie" >&2
  exit 1
fi
echo "La fenêtre du programme Windows s'ouvre sous Wine"
