#!/usr/bin/env bash
# Redraws ressources/logo.png (200 x 220, transparent) from ressources/logo.svg with headless Chromium:
# the square drawing at 200 x 200, 10 pixels of transparent margin above and below.
set -euo pipefail
cd "$(dirname "$0")/.."

travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
cp ressources/logo.svg "$travail/logo.svg"
cat > "$travail/logo.html" <<'HTML'
<!doctype html><html><head><style>html,body{margin:0;padding:0;background:transparent;overflow:hidden}img{display:block;width:200px;height:200px;margin-top:10px}</style></head><body><img src="logo.svg"></body></html>
HTML
mkdir "$travail/profil"
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$travail/profil" --hide-scrollbars \
  --default-background-color=00000000 --force-device-scale-factor=1 --window-size=200,220 \
  --screenshot="$travail/logo.png" "file://$travail/logo.html" >/dev/null 2>&1
cp "$travail/logo.png" ressources/logo.png
