# Sourced by the scripts that run the Windows program under Wine.

# A path of this machine as the Windows program names it (Wine's drive Z: is the whole tree).
chemin_z() { printf 'Z:%s' "${1//\//\\}"; }

# Makes the prefix ($KVT_WINEPREFIX) on first use through outils/wine-essai ($wine_essai), makes its drive Z:
# (this machine's whole file system) a network drive, which no element choice goes through, and makes real
# folders of its user's folders that Wine links to the Unix home. Sets $utilisateur, the Wine user's profile
# folder. A prefix that does not answer is made again, once; fails with Wine's messages when the new one does
# not answer either.
preparer_prefixe_wine() {
  local messages
  if ! messages=$("$wine_essai" cmd /c exit 0 2>&1 >/dev/null); then
    "$wine_essai" --arreter
    rm -f -- "$KVT_WINEPREFIX/.kvt-pret"
    if ! messages=$(printf '%s\n' "$messages" && "$wine_essai" cmd /c exit 0 2>&1 >/dev/null); then
      echo "ÉCHEC : préfixe Wine $KVT_WINEPREFIX inutilisable" >&2
      printf '%s\n' "$messages" | tail -n 40 >&2
      return 1
    fi
  fi
  utilisateur=$KVT_WINEPREFIX/drive_c/users/$(id -un)
  if [ ! -d "$utilisateur" ]; then
    echo "ÉCHEC : profil Wine absent ($utilisateur)" >&2
    return 1
  fi
  # The drives are read when the server starts.
  if ! grep -q '^"z:"="network"' "$KVT_WINEPREFIX/system.reg"; then
    "$wine_essai" reg add 'HKLM\Software\Wine\Drives' /v z: /d network /f >/dev/null 2>&1
    "$wine_essai" --arreter
  fi
  local dossier
  for dossier in "$utilisateur"/*; do
    if [ -L "$dossier" ]; then
      rm -f -- "$dossier"
      mkdir -- "$dossier"
    fi
  done
}
