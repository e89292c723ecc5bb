#!/usr/bin/env bash
# A profile folder captured into a folder by the Linux program, then restored by the Windows program under
# Wine into the Wine user's own profile: every file byte for byte, the fonts in the profile's fonts folder;
# restored there as the window does it (CroiseLinuxWindows of tests_main), the fonts are declared under the
# user's Fonts key, which Wine's reg shows.
#   croise_linux_vers_windows.sh <korvanet-migration.exe> <Linux korvanet-migration> <source tree> <tests_main.exe>
source "$(dirname "$0")/croise_commun.sh" "$@"

cle_polices='HKCU\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
dejavu=/usr/share/fonts/truetype/dejavu
ancien=$temporaire/ancien-profil
ecrire_fichiers_essai "$ancien"
# Two fonts where Windows keeps a user's own (an OpenType file may hold TrueType outlines).
polices=AppData/Local/Microsoft/Windows/Fonts
mkdir -p "$ancien/$polices"
cp "$dejavu/DejaVuSans.ttf" "$ancien/$polices/DejaVuSans.ttf" || echec "police absente : $dejavu/DejaVuSans.ttf"
cp "$dejavu/DejaVuSansMono.ttf" "$ancien/$polices/Police à l'essai.otf" || echec "police absente : $dejavu/DejaVuSansMono.ttf"
declare -A valeurs_polices=(
  ["DejaVuSans (TrueType)"]="DejaVuSans.ttf"
  ["Police à l'essai (OpenType)"]="Police à l'essai.otf"
)

migration=$temporaire/migration
executer_vers "$temporaire/capture.txt" "$programme_linux" --essai-capture "$ancien" "$migration" ||
  echec "la capture sous Linux finit avec le code $?"
a_la_ligne "$temporaire/capture.txt" "Capture terminée : 4 élément(s)" || echec "la capture ne dit pas « Capture terminée : 4 élément(s) »"
bilan_complet "$temporaire/capture.txt" || echec "le bilan de la capture n'est pas complet et sans erreur"
grep -qF "  [Office et pense-bêtes] Polices installées par l'utilisateur — " "$temporaire/capture.txt" ||
  echec "la capture ne prend pas les polices"

preparer_profil || terminer ""
# The key holds only what these tests declared (a new prefix has none).
wine_essai reg delete "$cle_polices" /f >/dev/null 2>&1
executer_vers "$temporaire/restauration.txt" wine_essai "$exe" --essai-restaurer "$(chemin_z "$migration")" "$profil_windows" ||
  echec "la restauration sous Wine finit avec le code $?"
# The test run's target is never the current profile: the fonts are copied, declared later from the session.
for ligne in "  Fichiers — Bureau : 1 fichier(s) copié(s) dans $profil_windows\\Desktop" \
  "  Fichiers — Documents : 6 fichier(s) copié(s) dans $profil_windows\\Documents" \
  "  Fichiers — Images : 1 fichier(s) copié(s) dans $profil_windows\\Pictures" \
  "  Polices : 2 fichier(s), 0 déclarée(s)" \
  "  À FAIRE : Polices : ouvrir la session de l'utilisateur, puis installer les polices de $profil_windows\\AppData\\Local\\Microsoft\\Windows\\Fonts." \
  "  abîmés : []"; do
  a_la_ligne "$temporaire/restauration.txt" "$ligne" || echec "ligne absente de la restauration : $ligne"
done
bilan_complet "$temporaire/restauration.txt" || echec "le bilan de la restauration n'est pas complet et sans erreur"
a_la_ligne "$temporaire/restauration.txt" "  rapport : $(chemin_z "$migration/rapport-essai.html")" ||
  echec "la restauration ne donne pas le chemin de son rapport"
for page in rapport-essai.html fiche-essai.html; do
  [ -s "$migration/$page" ] || echec "la restauration n'a pas écrit $page"
done

comparer_fichiers_essai "$ancien" "$profil_unix"
for valeur in "${!valeurs_polices[@]}"; do
  f=${valeurs_polices[$valeur]}
  cmp -s "$ancien/$polices/$f" "$profil_unix/$polices/$f" || echec "police absente ou différente : $profil_unix/$polices/$f"
  wine_essai reg query "$cle_polices" /v "$valeur" >/dev/null 2>&1 && echec "police déclarée par la restauration d'essai : $valeur"
done

# Restored into the current profile, the fonts are declared.
KVT_MIGRATION_CROISEE=$(chemin_z "$migration") executer_vers "$temporaire/polices.txt" \
  wine_essai "$tests_main" '--gtest_filter=CroiseLinuxWindows.*' --gtest_color=no ||
  echec "CroiseLinuxWindows finit avec le code $?"
grep -q '^\[  PASSED  \] 1 test' "$temporaire/polices.txt" || echec "CroiseLinuxWindows n'a pas réussi"
executer_vers "$temporaire/registre.txt" wine_essai reg query "$cle_polices" || echec "reg query finit avec le code $?"
a_la_ligne "$temporaire/registre.txt" \
  "    DejaVuSans (TrueType)    REG_SZ    $profil_windows\\AppData\\Local\\Microsoft\\Windows\\Fonts\\DejaVuSans.ttf" ||
  echec "reg query ne montre pas DejaVuSans (TrueType)"
# The console's code page is not UTF-8: the accented name is read from an export (UTF-16).
wine_essai reg export "$cle_polices" "$(chemin_z "$temporaire/polices.reg")" /y >/dev/null 2>&1 ||
  echec "reg export finit avec le code $?"
iconv -f UTF-16 -t UTF-8 "$temporaire/polices.reg" 2>/dev/null | tr -d '\r' >"$temporaire/export.txt"
dossier_reg=${profil_windows//\\/\\\\}\\\\AppData\\\\Local\\\\Microsoft\\\\Windows\\\\Fonts
for valeur in "${!valeurs_polices[@]}"; do
  a_la_ligne "$temporaire/export.txt" "\"$valeur\"=\"$dossier_reg\\\\${valeurs_polices[$valeur]}\"" ||
    echec "la police $valeur n'est pas déclarée sous $cle_polices"
done
wine_essai reg delete "$cle_polices" /f >/dev/null 2>&1
verifier_maison_reelle

terminer "Un profil capturé sous Linux se restaure sous Wine à l'identique, ses polices déclarées"
