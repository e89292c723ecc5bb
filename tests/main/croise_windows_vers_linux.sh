#!/usr/bin/env bash
# A Windows profile (the Wine user's own, on C:) captured into a folder by the Windows program under Wine,
# then restored by the Linux program into a Linux home: every file is where the Linux restore puts it, byte
# for byte (a Firefox profile too; Chrome's bookmarks as a page), both runs say they succeeded, and nothing
# outside the profile was captured.
#   croise_windows_vers_linux.sh <korvanet-migration.exe> <Linux korvanet-migration> <source tree>
source "$(dirname "$0")/croise_commun.sh" "$@"

preparer_profil || terminer ""
ecrire_fichiers_essai "$profil_unix"

# A Firefox profile as Windows leaves it: a cache the capture leaves out, files the restore removes.
firefox=$profil_unix/AppData/Roaming/Mozilla/Firefox
profil_ff=Profiles/k7x2m9qa.default-release
mkdir -p "$firefox/$profil_ff/bookmarkbackups" "$firefox/$profil_ff/cache2/entries"
printf '[Install308046B0AF4A39CB]\r\nDefault=%s\r\nLocked=1\r\n\r\n[Profile0]\r\nName=default-release\r\nIsRelative=1\r\nPath=%s\r\nDefault=1\r\n\r\n[General]\r\nStartWithLastProfile=1\r\nVersion=2\r\n' \
  "$profil_ff" "$profil_ff" >"$firefox/profiles.ini"
printf '[308046B0AF4A39CB]\r\nDefault=%s\r\nLocked=1\r\n' "$profil_ff" >"$firefox/installs.ini"
printf 'user_pref("browser.startup.homepage", "https://exemple.fr/accueil");\r\n' >"$firefox/$profil_ff/prefs.js"
printf '[Compatibility]\r\nLastVersion=120.0_20231116134553/20231116134553\r\nLastOSABI=WINNT_x86_64-msvc\r\n' \
  >"$firefox/$profil_ff/compatibility.ini"
head -c 200000 /dev/urandom >"$firefox/$profil_ff/places.sqlite"
head -c 5000 /dev/urandom >"$firefox/$profil_ff/bookmarkbackups/bookmarks-2024-01-01.jsonlz4"
head -c 5000 /dev/urandom >"$firefox/$profil_ff/cache2/entries/0A1B2C3D"
fichiers_firefox=(prefs.js places.sqlite bookmarkbackups/bookmarks-2024-01-01.jsonlz4)
# A Chrome profile: on Linux its bookmarks become a page to import.
chrome="$profil_unix/AppData/Local/Google/Chrome/User Data"
mkdir -p "$chrome/Default"
printf '{"roots":{"bookmark_bar":{"children":[{"name":"Impôts","type":"url","url":"https://www.impots.gouv.fr/"}],"name":"Barre de favoris","type":"folder"},"other":{"children":[],"name":"Autres favoris","type":"folder"},"synced":{"children":[],"name":"Favoris sur mobile","type":"folder"}},"version":1}' \
  >"$chrome/Default/Bookmarks"

migration=$temporaire/migration
executer_vers "$temporaire/capture.txt" wine_essai "$exe" --essai-capture "$profil_windows" "$(chemin_z "$migration")" ||
  echec "la capture sous Wine finit avec le code $?"
# Every ticked element of the profile (Wine's own empty folders among them) is in the migration folder.
elements=$(grep -c '^  \[' "$temporaire/capture.txt")
a_la_ligne "$temporaire/capture.txt" "Capture terminée : $elements élément(s)" ||
  echec "la capture ne dit pas « Capture terminée : $elements élément(s) »"
bilan_complet "$temporaire/capture.txt" || echec "le bilan de la capture n'est pas complet et sans erreur"
for debut in "  [Fichiers] Bureau — " "  [Fichiers] Documents — " "  [Fichiers] Images — " \
  "  [Navigateurs] Google Chrome (favoris, historique, extensions) — " \
  "  [Navigateurs] Mozilla Firefox (favoris, historique, extensions) — "; do
  grep -qF -- "$debut" "$temporaire/capture.txt" || echec "élément absent de la capture : $debut"
done
# Only the profile: no extra folder of it or of the root of its drive (C:), no other category.
if grep -E '^  \[' "$temporaire/capture.txt" | grep -vqE '^  \[(Fichiers|Navigateurs)\] '; then
  echec "la capture prend autre chose que les dossiers personnels et le navigateur"
fi
for dossier in "$migration"/*/; do
  case $(basename "$dossier") in
    fichiers | navigateurs) ;;
    *) echec "dossier inattendu dans la migration : $dossier" ;;
  esac
done
grep -q '"autre\.' "$migration/manifest.json" 2>/dev/null && echec "la migration contient un autre dossier"

maison=$temporaire/maison-linux
mkdir -p "$maison"
executer_vers "$temporaire/restauration.txt" "$programme_linux" --essai-linux "$migration" "$maison" ||
  echec "la restauration sous Linux finit avec le code $?"
for ligne in "  Fichiers — Bureau : 1 fichier(s) copié(s) dans ~/Desktop" \
  "  Fichiers — Documents : 6 fichier(s) copié(s) dans ~/Documents" \
  "  Fichiers — Images : 1 fichier(s) copié(s) dans ~/Pictures" \
  "  Google Chrome : 1 lien(s) favori(s) en HTML dans ~/Migration Windows/Favoris" \
  "  Mozilla Firefox : 6 fichier(s) dans ~/.mozilla/firefox" \
  "  abîmés : [] ; erreurs : []"; do
  a_la_ligne "$temporaire/restauration.txt" "$ligne" || echec "ligne absente de la restauration : $ligne"
done
[ -s "$migration/rapport-linux-essai.html" ] || echec "la restauration n'a pas écrit rapport-linux-essai.html"

comparer_fichiers_essai "$profil_unix" "$maison"
racine_ff=$maison/.mozilla/firefox
for f in "${fichiers_firefox[@]}"; do
  cmp -s "$firefox/$profil_ff/$f" "$racine_ff/$profil_ff/$f" || echec "profil Firefox : $f absent ou différent"
done
for absent in installs.ini "$profil_ff/compatibility.ini" "$profil_ff/cache2"; do
  [ -e "$racine_ff/$absent" ] && echec "profil Firefox : $absent n'aurait pas dû être restauré"
done
# The Linux profiles.ini: the Windows installation's section gone, the profile still the default.
if grep -q '^\[Install' "$racine_ff/profiles.ini" 2>/dev/null ||
  ! grep -qx "Path=$profil_ff" "$racine_ff/profiles.ini" 2>/dev/null ||
  [ "$(grep -cx 'Default=1' "$racine_ff/profiles.ini" 2>/dev/null)" != 1 ]; then
  echec "profiles.ini n'est pas réparé pour Linux"
fi
page="$maison/Migration Windows/Favoris/Google Chrome - Default.html"
grep -qF 'https://www.impots.gouv.fr/' "$page" 2>/dev/null || echec "favoris de Chrome absents de $page"
verifier_maison_reelle

terminer "Un profil capturé sous Wine se restaure sous Linux à l'identique"
