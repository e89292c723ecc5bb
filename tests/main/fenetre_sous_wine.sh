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

"$racine/tests/support/xvfb-essai" -s "-screen 0 1600x1000x24" sh -c '
  # The prefix made and its server started first: the deadline is for the window alone.
  "$1" cmd /c exit >"$3/prefixe" 2>&1
  "$1" "$2" >"$3/sortie" 2>&1 &
  p=$!
  if timeout 180 xdotool search --sync --onlyvisible --name "^Korvanet Migration\$" >/dev/null 2>&1; then
    echo >"$3/vue"
  fi
  if kill -0 $p 2>/dev/null; then echo >"$3/vivant"; fi
  if [ ! -f "$3/vue" ]; then
    for w in $(xdotool search --name . 2>/dev/null); do echo "fenêtre $w : $(xdotool getwindowname "$w")"; done
    ps -eo pid,etime,args | grep -i -e wine -e "\.exe" | grep -v grep
  fi >"$3/etat" 2>&1
  "$1" --arreter
  wait $p 2>/dev/null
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
  cat "$resultats/prefixe" "$resultats/sortie" "$resultats/etat" >&2
  exit 1
fi
echo "La fenêtre du programme Windows s'ouvre sous Wine"
