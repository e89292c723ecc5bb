#!/usr/bin/env bash
# The Windows program's screens under Wine, on a virtual X server of its own, in its screenshot mode: the
# home, the element choice over the Wine user's profile, the destination, and the restore choice of a folder
# made by "--essai-capture", each light and dark; then the automatic theme after the registry's
# AppsUseLightTheme (0 dark, 1 light) and the theme of interface.json in %APPDATA%\KorvanetMigration. A few
# pixels of each picture are checked against the palette. KVT_GARDER_CAPTURES names a folder that keeps the
# pictures (PNG).
# Wine's prefix is one of its own (.cache/wine-captures), made once with HOME in a temporary folder; its
# user's folders that Wine links to the Unix home are made real folders, so that nothing of a run reaches
# the home of this machine's user. Its server is stopped at the end (it outlives its X display otherwise).
#   captures_sous_wine.sh <korvanet-migration.exe> <source tree>
set -u
exe=$(readlink -f "$1")
racine=$(readlink -f "$2")

if [ -z "${KVT_CAPTURES_SOUS_XVFB:-}" ]; then
  export KVT_CAPTURES_SOUS_XVFB=1
  exec "$racine/tests/support/xvfb-essai" -s "-screen 0 1600x1000x24" bash "$0" "$exe" "$racine"
fi

export KVT_WINEPREFIX=$racine/.cache/wine-captures
export KVT_WINEDEBUG=-all
travail=$(mktemp -d "${TMPDIR:-/tmp}/captures-wine.XXXXXX")
export HOME=$travail/maison
mkdir -p "$HOME"
wine_essai=$racine/outils/wine-essai
source "$racine/tests/support/prefixe_wine.sh"
fin() {
  "$wine_essai" --arreter
  rm -rf "$travail"
}
trap fin EXIT

echecs=0
echec() {
  echo "ÉCHEC : $*" >&2
  echecs=1
}

# The prefix, made on first use; its user's folders real ones, its drive Z: a network drive.
preparer_prefixe_wine || exit 1
# The profile's files, the same at each run.
for dossier in Documents Pictures Desktop Videos Music Downloads; do
  rm -rf -- "${utilisateur:?}/$dossier"
  mkdir -p -- "$utilisateur/$dossier"
done
head -c 3000000 /dev/zero >"$utilisateur/Documents/rapport annuel.pdf"
mkdir -p "$utilisateur/Documents/Factures"
head -c 70000 /dev/zero >"$utilisateur/Documents/Factures/2026 — janvier.pdf"
head -c 1500000 /dev/zero >"$utilisateur/Pictures/vacances.jpg"
printf 'note' >"$utilisateur/Desktop/note.txt"
donnees=$utilisateur/AppData/Roaming/KorvanetMigration
rm -rf -- "$donnees"
cle='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
"$wine_essai" reg delete "$cle" /v AppsUseLightTheme /f >/dev/null 2>&1

# A migration folder captured by the program from a small profile of its own, on C: (the root of a profile's
# drive is looked through), removed once captured.
profil=$KVT_WINEPREFIX/drive_c/kvt-essai/profil
rm -rf -- "$KVT_WINEPREFIX/drive_c/kvt-essai"
mkdir -p "$profil/Documents/Factures" "$profil/Desktop" "$profil/Pictures" \
  "$profil/AppData/Local/Google/Chrome/User Data/Default"
printf 'Bonjour' >"$profil/Documents/lettre.txt"
head -c 70000 /dev/zero >"$profil/Documents/Factures/2026 — janvier.pdf"
printf 'note' >"$profil/Desktop/note.txt"
head -c 5000 /dev/zero >"$profil/Pictures/photo.jpg"
printf '{"roots": {"bookmark_bar": {"children": [{"type": "url", "name": "Banque", "url": "https://banque.example"}]}}}' \
  >"$profil/AppData/Local/Google/Chrome/User Data/Default/Bookmarks"
migration=$travail/Migration_VIEUX-PC_Marie
if ! "$wine_essai" "$exe" --essai-capture 'C:\kvt-essai\profil' "$(chemin_z "$migration")" ABCD-EFGH \
  >"$travail/essai-capture.txt" 2>&1 || [ ! -f "$migration/manifest.json" ]; then
  echec "--essai-capture n'a pas fait le dossier de migration"
  cat "$travail/essai-capture.txt" >&2
fi
rm -rf -- "$KVT_WINEPREFIX/drive_c/kvt-essai"

# One screenshot: capturer NAME VARIABLE=VALUE...; the picture is $travail/NAME.bmp. A run still going after a
# generous deadline is stopped with the prefix's server. Wine starts its desktop process when a program first
# needs one and waits for it only so long: on a loaded machine the program may find no window system (GLFW's
# "Failed to create helper window"), or be ended by Wine's server with the desktop (137, no crash report), and
# the desktop may stay unready for the next ones; the prefix's server and desktop are then stopped and the
# program run once more.
# True when the run failed for want of Wine's desktop (code, output file).
sans_bureau_wine() {
  local code=$1 sortie=$2
  if [ "$code" -eq 137 ]; then
    ! grep -q "Unhandled" "$sortie"
  else
    [ "$code" -ne 0 ] && grep -q "Failed to create helper window" "$sortie"
  fi
}
capturer() {
  local nom=$1
  shift
  local code essai
  for essai in 1 2; do
    rm -f "$travail/$nom.bmp"
    env -u KVT_CAPTURE_PAGE -u KVT_AUTO -u KVT_CAPTURE_APROPOS -u KVT_CAPTURE_IMAGE -u KVT_THEME -u KVT_PAQUET \
      KVT_TAILLE=1240x800 "$@" KVT_CAPTURE="$(chemin_z "$travail/$nom.bmp")" \
      timeout 240 "$wine_essai" "$exe" >"$travail/$nom.txt" 2>&1
    code=$?
    if [ "$essai" -eq 1 ] && sans_bureau_wine "$code" "$travail/$nom.txt"; then
      echo "$nom : pas de bureau Wine, nouvel essai" >&2
      "$wine_essai" --arreter
      continue
    fi
    break
  done
  if [ "$code" -eq 0 ] && [ -f "$travail/$nom.bmp" ]; then return; fi
  if [ "$code" -eq 124 ]; then
    echec "$nom : toujours en cours après 240 s"
    "$wine_essai" --arreter
  elif [ "$code" -ne 0 ]; then
    echec "$nom : le programme a échoué (code $code)"
  fi
  cat "$travail/$nom.txt" >&2
  [ -f "$travail/$nom.bmp" ] || echec "$nom : aucune capture écrite"
}

for theme in clair sombre; do
  capturer "accueil-$theme" KVT_THEME=$theme
  capturer "elements-$theme" KVT_THEME=$theme KVT_CAPTURE_PAGE=elements
  capturer "destination-$theme" KVT_THEME=$theme KVT_CAPTURE_PAGE=destination
  capturer "choix-restauration-$theme" KVT_THEME=$theme KVT_CAPTURE_PAGE=restaurer \
    KVT_PAQUET="$(chemin_z "$migration")"
done
# The automatic theme: no KVT_THEME, no interface.json, the registry's preference.
"$wine_essai" reg add "$cle" /v AppsUseLightTheme /t REG_DWORD /d 0 /f >/dev/null 2>&1
capturer auto-registre-0
"$wine_essai" reg add "$cle" /v AppsUseLightTheme /t REG_DWORD /d 1 /f >/dev/null 2>&1
capturer auto-registre-1
# The data folder's interface.json, over a light preference.
mkdir -p "$donnees"
printf '{"theme": "sombre"}' >"$donnees/interface.json"
capturer interface-sombre
rm -rf -- "$donnees"
"$wine_essai" reg delete "$cle" /v AppsUseLightTheme /f >/dev/null 2>&1

# Pixels against the palette: NAME THEME then x,y,colour points.
/usr/bin/python3 - "$travail" "${KVT_GARDER_CAPTURES:-}" <<'PYTHON' || echecs=1
import os, struct, sys, zlib

travail, garder = sys.argv[1], sys.argv[2]
palettes = {
    "clair": {"FondPage": 0xF4F6FA, "FondProfond": 0xECEFF5, "FondCarte": 0xFFFFFF, "Accent": 0x1F6FD1},
    "sombre": {"FondPage": 0x13171D, "FondProfond": 0x0E1116, "FondCarte": 0x1B2129, "Accent": 0x4B91EF},
}
barre, page, carte = (125, 420, "FondProfond"), (1230, 790, "FondPage"), (300, 345, "FondCarte")
pages = {"accueil": [barre, page, carte], "elements": [barre, (1150, 90, "FondCarte")],
         "destination": [barre, page],
         "choix-restauration": [barre, (1180, 160, "FondCarte"), (287, 712, "Accent")]}
attendus = []
for theme in ("clair", "sombre"):
    for nom, points in pages.items():
        attendus.append((f"{nom}-{theme}", theme, points))
attendus += [("auto-registre-0", "sombre", pages["accueil"]), ("auto-registre-1", "clair", pages["accueil"]),
             ("interface-sombre", "sombre", pages["accueil"])]

def lire_bmp(chemin):
    with open(chemin, "rb") as f:
        o = f.read()
    if o[:2] != b"BM":
        return None
    debut, = struct.unpack_from("<I", o, 10)
    l, h = struct.unpack_from("<ii", o, 18)
    bits, = struct.unpack_from("<H", o, 28)
    if bits != 32:
        return None
    lignes = []
    for y in range(abs(h)):
        ligne = o[debut + y * l * 4: debut + (y + 1) * l * 4]
        rgba = bytearray(ligne)
        rgba[0::4], rgba[2::4] = ligne[2::4], ligne[0::4]
        lignes.append(bytes(rgba))
    if h > 0:
        lignes.reverse()
    return l, abs(h), lignes

def ecrire_png(chemin, l, h, lignes):
    def morceau(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    brut = b"".join(b"\0" + ligne for ligne in lignes)
    with open(chemin, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + morceau(b"IHDR", struct.pack(">IIBBBBB", l, h, 8, 6, 0, 0, 0)) +
                morceau(b"IDAT", zlib.compress(brut, 6)) + morceau(b"IEND", b""))

echecs = 0
for nom, theme, points in attendus:
    chemin = os.path.join(travail, nom + ".bmp")
    image = lire_bmp(chemin) if os.path.exists(chemin) else None
    if image is None:
        print(f"ÉCHEC : {nom} : pas d'image lisible", file=sys.stderr)
        echecs += 1
        continue
    l, h, lignes = image
    if (l, h) != (1240, 800):
        print(f"ÉCHEC : {nom} : {l} x {h} au lieu de 1240 x 800", file=sys.stderr)
        echecs += 1
        continue
    for x, y, couleur in points:
        vue = tuple(lignes[y][x * 4: x * 4 + 3])
        v = palettes[theme][couleur]
        attendue = (v >> 16, (v >> 8) & 0xFF, v & 0xFF)
        if any(abs(a - b) > 2 for a, b in zip(vue, attendue)):
            print(f"ÉCHEC : {nom} : ({x}, {y}) vaut {vue}, {couleur} du thème {theme} attendu {attendue}",
                  file=sys.stderr)
            echecs += 1
    if garder:
        os.makedirs(garder, exist_ok=True)
        ecrire_png(os.path.join(garder, nom + ".png"), l, h, lignes)
sys.exit(1 if echecs else 0)
PYTHON

if [ "$echecs" -ne 0 ]; then exit 1; fi
echo "Les écrans du programme Windows sous Wine sont aux couleurs de leur thème"
