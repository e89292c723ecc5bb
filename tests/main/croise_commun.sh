# Shared by the tests of a migration between Windows and Linux (sourced by them, never run alone): the Wine
# prefix of these tests (.cache/wine-croise, its server stopped at the end), the Wine user's profile made of
# real folders, the test files and the checks on them.
#   source croise_commun.sh <korvanet-migration.exe> <Linux korvanet-migration> <source tree> [tests_main.exe]
set -u
exe=$1
programme_linux=$2
racine=$3
tests_main=${4:-}

KVT_WINEPREFIX=$(realpath -m -- "$racine/.cache/wine-croise") || exit 1
export KVT_WINEPREFIX
export KVT_WINEDEBUG=-all
unset KVT_TOUT
temporaire=$(mktemp -d "${TMPDIR:-/tmp}/kvt-croise.XXXXXX") || exit 1
maison_reelle=${HOME:-}
profil_unix=""
# The Wine server stopped; the test's files left neither here nor in the prefix's profile.
finir() {
  "$racine/outils/wine-essai" --arreter
  rm -rf "$temporaire"
  if [ -n "$profil_unix" ]; then
    local nom
    for nom in Desktop Documents Pictures; do vider_dans_prefixe "$profil_unix/$nom"; done
    supprimer_dans_prefixe "$profil_unix/AppData/Roaming/Mozilla"
    supprimer_dans_prefixe "$profil_unix/AppData/Local/Google"
    supprimer_dans_prefixe "$profil_unix/AppData/Local/Microsoft/Windows/Fonts"
  fi
}
# Deletes a file or folder of the prefix's drive C:, never anything a link of it leads to.
dans_le_prefixe() {
  local lieu
  lieu=$(realpath -m -- "$1") || return 1
  [ "$lieu" = "$1" ] && [[ $lieu == "$(realpath -m -- "$KVT_WINEPREFIX/drive_c")"/* ]]
}
supprimer_dans_prefixe() { if dans_le_prefixe "$1"; then rm -rf -- "$1"; fi; }
vider_dans_prefixe() {
  if dans_le_prefixe "$1" && [ -d "$1" ]; then find "$1" -mindepth 1 -maxdepth 1 -exec rm -rf -- {} +; fi
}
trap finir EXIT
# Wine links the profile's Desktop, Documents, Pictures... to the Unix user's own folders: every Wine run
# here sees an empty home of its own, and the profile's folders are made real (preparer_profil).
export HOME=$temporaire/maison-wine
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

echecs=0
echec() {
  echo "ÉCHEC : $*" >&2
  echecs=$((echecs + 1))
}

wine_essai() { "$racine/outils/wine-essai" "$@"; }

source "$racine/tests/support/prefixe_wine.sh"  # chemin_z

# Runs a command, its outputs (carriage returns dropped) into the file $1; the command's exit code.
executer_vers() {
  local sortie=$1
  shift
  "$@" >"$sortie.brut" 2>&1
  local code=$?
  tr -d '\r' <"$sortie.brut" >"$sortie"
  return $code
}

a_la_ligne() { grep -qxF -- "$2" "$1"; }

# The summary line of a test run whose bytes all moved without an error.
bilan_complet() { grep -qE '^  (.+) / \1 — 0 erreur\(s\)$' "$1"; }

# The Wine user's profile, as Windows names it and as a folder of this machine.
if ! executer_vers "$temporaire/profil.txt" wine_essai cmd /c echo %USERPROFILE%; then
  cat "$temporaire/profil.txt" >&2
  echo "ÉCHEC : Wine ne démarre pas dans $KVT_WINEPREFIX" >&2
  exit 1
fi
profil_windows=$(head -n 1 "$temporaire/profil.txt")
case $profil_windows in
  [Cc]:\\*) ;;
  *)
    echo "ÉCHEC : le profil de l'utilisateur de Wine n'est pas sur C: (« $profil_windows »)" >&2
    exit 1
    ;;
esac
reste=${profil_windows:3}
profil_unix=$KVT_WINEPREFIX/drive_c/${reste//\\//}

# The profile's personal folders real and empty, nothing of an earlier run left in it.
preparer_profil() {
  local nom
  if [ ! -d "$profil_unix" ]; then
    echec "profil de Wine introuvable : $profil_unix"
    return 1
  fi
  if ! dans_le_prefixe "$profil_unix"; then
    echec "le profil de Wine passe par un lien : $profil_unix"
    return 1
  fi
  for nom in Desktop Documents Pictures Music Videos Downloads Temp; do
    rm -rf -- "${profil_unix:?}/$nom" # a link is removed, never followed
    mkdir "$profil_unix/$nom" || return 1
  done
  supprimer_dans_prefixe "$profil_unix/AppData/Roaming/Mozilla"
  supprimer_dans_prefixe "$profil_unix/AppData/Local/Google"
  supprimer_dans_prefixe "$profil_unix/AppData/Local/Microsoft/Windows/Fonts"
  for nom in Desktop Documents Pictures Music Videos Downloads; do
    if [ -L "$profil_unix/$nom" ] || [ ! -d "$profil_unix/$nom" ]; then
      echec "$profil_unix/$nom n'est pas un vrai dossier"
      return 1
    fi
  done
}

# The test files of a profile (paths relative to it in fichiers_essai): French and emoji names, an empty
# file, a path of more than 260 characters, a 100 MB file; all of the same modification time.
date_essai=1614834367
niveau="Un nom de dossier assez long pour que le chemin complet depasse la limite historique de Windows"
profond="Documents/$niveau 1/$niveau 2/$niveau 3/fichier profond.txt"
fichiers_essai=(
  "Desktop/note 📝 du bureau.txt"
  "Documents/Électricité — facture été 2024.txt"
  "Documents/Rapport 🎉 final.txt"
  "Documents/Compta/Année 2023/relevé n°1.csv"
  "Documents/vide.txt"
  "Documents/gros fichier.bin"
  "$profond"
  "Pictures/Vacances à la mer ☀️/plage 🏖️.jpg"
)
ecrire_fichiers_essai() {
  local dossier=$1 rel
  for rel in "${fichiers_essai[@]}"; do
    mkdir -p "$(dirname "$dossier/$rel")"
    printf 'Contenu de « %s »\r\nligne 2\r\n' "$rel" >"$dossier/$rel"
  done
  : >"$dossier/Documents/vide.txt"
  head -c 104857600 /dev/urandom >"$dossier/Documents/gros fichier.bin"
  head -c 300000 /dev/urandom >"$dossier/Pictures/Vacances à la mer ☀️/plage 🏖️.jpg"
  for rel in "${fichiers_essai[@]}"; do touch -m -d "@$date_essai.5" "$dossier/$rel"; done
}
# The long path as the Windows program sees it under the profile (ASCII but for the profile's name).
longueur_profonde=$((${#profil_windows} + 1 + ${#profond}))
if [ "$longueur_profonde" -le 260 ]; then
  echo "ÉCHEC : le chemin profond ne fait que $longueur_profonde caractères" >&2
  exit 1
fi

# Every test file of the profile $1 under $2, byte for byte with its modification time, and no other file
# in the personal folders.
comparer_fichiers_essai() {
  local source=$1 cible=$2 rel dossier attendus trouves
  for rel in "${fichiers_essai[@]}"; do
    if [ ! -f "$cible/$rel" ]; then
      echec "absent : $cible/$rel"
    elif ! cmp -s "$source/$rel" "$cible/$rel"; then
      echec "différent de l'original : $cible/$rel"
    elif [ "$(stat -c %Y "$cible/$rel")" != "$date_essai" ]; then
      echec "date de modification perdue : $cible/$rel"
    fi
  done
  for dossier in Desktop Documents Pictures; do
    attendus=$(printf '%s\n' "${fichiers_essai[@]}" | grep -c "^$dossier/")
    trouves=$(find "$cible/$dossier" -type f 2>/dev/null | wc -l)
    [ "$trouves" -eq "$attendus" ] || echec "$trouves fichier(s) dans $cible/$dossier au lieu de $attendus"
  done
}

# Nothing of the test landed in the home of the user who runs it (through a link of Wine's profile).
verifier_maison_reelle() {
  local rel
  [ -n "$maison_reelle" ] && [ -d "$maison_reelle" ] || return 0
  for rel in "${fichiers_essai[@]}"; do
    if [ -e "$maison_reelle/$rel" ] || [ -e "$maison_reelle/${rel#*/}" ]; then
      echec "fichier d'essai écrit dans la maison de l'utilisateur : $maison_reelle"
    fi
  done
}

terminer() {
  if [ "$echecs" -ne 0 ]; then
    local f
    for f in "$temporaire"/*.txt; do
      echo "--- $(basename "$f")" >&2
      cat "$f" >&2
    done
    exit 1
  fi
  echo "$1"
  exit 0
}
