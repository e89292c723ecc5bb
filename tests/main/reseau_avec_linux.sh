#!/usr/bin/env bash
# A capture sent over the loopback both ways between the Windows program under Wine and a Linux build's
# program: the .exe's "--essai-envoyer" to the Linux program's "--essai-recevoir", then the Linux
# program's to the .exe's. Each received folder holds the files of a capture of the same profile into a
# folder by the sending program, byte for byte, with the same digests in controle.json (each that of its
# file) and the same manifest but for its date and witness. Run inside a loopback-only network namespace
# holding the prefix's Wine server:
#   outils/wine-essai-isole --commande bash reseau_avec_linux.sh <korvanet-migration.exe> <Linux program> <source tree>
set -u
exe=$1
linux=$2
racine=$3
wine_essai=$racine/outils/wine-essai
# Seconds that each run may take, generous on two loaded cores.
delai=${KVT_DELAI_RESEAU:-300}

echecs=0
echec() {
  echo "ÉCHEC : $*" >&2
  echecs=$((echecs + 1))
}
fatal() {
  echo "ÉCHEC : $*" >&2
  exit 1
}

if [ -z "${KVT_ESPACE_RESEAU_ISOLE:-}" ] || [ -z "${KVT_WINEPREFIX:-}" ]; then
  fatal "à lancer par outils/wine-essai-isole --commande"
fi
# Nothing leaves this namespace: its only interface is the loopback.
interfaces=$(ip -o link show | awk -F': ' '{print $2}' | tr '\n' ' ')
[ "$interfaces" = "lo " ] || fatal "l'espace réseau a d'autres interfaces que lo : $interfaces"
[ -x "$linux" ] || fatal "programme Linux introuvable : $linux"
[ -f "$exe" ] || fatal "programme Windows introuvable : $exe"

# Everything on the prefix's drive C:, whose root holds only the system's folders: a capture of an old
# disk's profile also takes the folders at the root of its drive (Wine's Z: is this machine's whole tree).
travail=$(mktemp -d "$KVT_WINEPREFIX/drive_c/users/kvt-reseau.XXXXXX") || fatal "dossier de travail impossible"
enfants=()
finir() {
  for p in "${enfants[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$travail"
}
trap finir EXIT
# The .exe's name of a folder under drive_c.
windows() {
  local rel=${1#"$KVT_WINEPREFIX/drive_c/"}
  printf 'C:\\%s' "${rel//\//\\}"
}
# A program's output without the carriage returns of Windows' text mode.
lignes() { tr -d '\r' <"$1"; }
montrer() {
  for f in "$@"; do
    echo "--- $(basename "$f")" >&2
    lignes "$f" >&2
  done
}

# The profile: French and emoji names, an empty file, a file of a few MB, nested folders.
profil=$travail/profil
mkdir -p "$profil/Desktop" "$profil/Documents/Été 2024/Vacances 🏖️/plus bas" "$profil/Pictures/🐱" "$profil/Music"
printf 'note du bureau\n' >"$profil/Desktop/café ☕.txt"
printf 'Chère Zoé,\r\nà bientôt.\r\n' >"$profil/Documents/Lettre à Zoé.txt"
head -c 5000017 /dev/urandom >"$profil/Documents/Été 2024/vidéo.bin"
printf 'tout au fond' >"$profil/Documents/Été 2024/Vacances 🏖️/plus bas/très profond.txt"
printf 'miaou' >"$profil/Pictures/🐱/chat 😺.txt"
: >"$profil/Pictures/vide.txt"
printf '#EXTM3U\n' >"$profil/Music/liste.m3u"
# Small files, read ahead of their turn by the sender and written side by side by the receiver.
for i in $(seq 0 59); do
  mkdir -p "$profil/Documents/Petits/p$((i % 7))"
  head -c $((i * 37 % 3000)) /dev/urandom >"$profil/Documents/Petits/p$((i % 7))/f$i.txt"
done
# Each file its own time, with a fraction of a second, which both sides give back to the files they write.
i=0
while IFS= read -r -d '' f; do
  touch -d "@$((1500000000 + i * 86413)).1234567" "$f"
  i=$((i + 1))
done < <(find "$profil" -type f -print0)

# The pairing code once the receiver has printed its first line (it listens from then on).
attendre_code() {
  local sortie=$1 pid=$2 limite=$((SECONDS + delai)) ligne vivant
  while [ $SECONDS -lt $limite ]; do
    vivant=0
    kill -0 "$pid" 2>/dev/null && vivant=1
    if IFS= read -r ligne <"$sortie" 2>/dev/null; then
      ligne=${ligne%$'\r'}
      [[ $ligne =~ ^CODE\ ([0-9]{6})$ ]] || return 1
      echo "${BASH_REMATCH[1]}"
      return 0
    fi
    [ $vivant = 1 ] || return 1
    sleep 0.2
  done
  return 1
}

# A capture run's exit code and last line; its number of elements.
verifier_capture() {
  local nom=$1 code=$2 sortie=$3 derniere
  derniere=$(lignes "$sortie" | tail -n 1)
  if [ "$code" -ne 0 ] || [[ ! $derniere =~ ^Capture\ terminée\ :\ ([0-9]+)\ élément\(s\)$ ]]; then
    montrer "$sortie" "$sortie.err"
    fatal "$nom : code $code, dernière ligne « $derniere »"
  fi
  echo "${BASH_REMATCH[1]}"
}

# The captures into folders, each the reference of what its program sends.
"$wine_essai" "$exe" --essai-capture "$(windows "$profil")" "$(windows "$travail/capture-windows")" \
  >"$travail/capture-windows.txt" 2>"$travail/capture-windows.txt.err"
code=$?
n_windows=$(verifier_capture "capture du programme Windows" $code "$travail/capture-windows.txt") || exit 1
"$linux" --essai-capture "$profil" "$travail/capture-linux" >"$travail/capture-linux.txt" 2>"$travail/capture-linux.txt.err"
code=$?
n_linux=$(verifier_capture "capture du programme Linux" $code "$travail/capture-linux.txt") || exit 1

# One transfer: the receiver started in the background, its code read, the sender run with a wrong code, then
# with it.
#   transferer <name> <elements sent> <sending PC> <receive command...> -- <send command, CODE for the code...>
transferer() {
  local nom=$1 elements=$2 pc=$3
  shift 3
  local reception=() envoi=() dans_envoi=0 a
  for a in "$@"; do
    if [ "$a" = -- ]; then dans_envoi=1; elif [ $dans_envoi = 0 ]; then reception+=("$a"); else envoi+=("$a"); fi
  done
  local r=$travail/$nom-reception.txt e=$travail/$nom-envoi.txt
  : >"$r"
  KVT_WINE_SORTIE=$r timeout "$delai" "${reception[@]}" >>"$r" 2>"$r.err" &
  local pid=$!
  enfants+=("$pid")
  local code
  if ! code=$(attendre_code "$r" "$pid"); then
    montrer "$r" "$r.err"
    fatal "$nom : le récepteur n'a pas donné son code"
  fi
  # A wrong code first: refused by the receiver, which goes on waiting.
  local faux
  faux=$(printf '%06d' $(((10#$code + 1) % 1000000)))
  timeout "$delai" "${envoi[@]/#CODE/$faux}" >"$e" 2>"$e.err"
  local code_envoi=$?
  local refus="Échec : Code refusé par le nouveau PC. Vérifie les 6 chiffres affichés sur son écran."
  if [ $code_envoi -ne 0 ] || [ "$(lignes "$e" | tail -n 1)" != "$refus" ]; then
    montrer "$e" "$e.err"
    echec "$nom : envoi avec un mauvais code (code $code_envoi), attendu « $refus »"
  fi
  timeout "$delai" "${envoi[@]/#CODE/$code}" >"$e" 2>"$e.err"
  code_envoi=$?
  local attendu_envoi="Envoi terminé : $elements élément(s), 0 abîmé(s)"
  if [ $code_envoi -ne 0 ] || [ "$(lignes "$e" | tail -n 1)" != "$attendu_envoi" ]; then
    montrer "$e" "$e.err"
    echec "$nom : envoi (code $code_envoi), attendu « $attendu_envoi »"
    # A receiver still waiting for the end would wait out its whole time.
    grep -q "^Envoi terminé" "$e" || kill "$pid" 2>/dev/null
  fi
  wait "$pid"
  local code_reception=$?
  # Then the summary, without a journal line.
  local attendu_fin="Réception terminée : None — reçu de Some(\"$pc (127.0.0.1)\")"
  if [ $code_reception -ne 0 ] || [ "$(lignes "$r" | sed -n 2p)" != "$attendu_fin" ] ||
    [ "$(lignes "$r" | wc -l)" -ne 3 ] || [[ ! "$(lignes "$r" | sed -n 3p)" =~ ^\ \ .+\ /\ .+\ —\ 0\ erreur\(s\)$ ]]; then
    montrer "$r" "$r.err"
    echec "$nom : réception (code $code_reception), attendu « $attendu_fin » puis le bilan sans erreur"
  fi
}

# The name that each program gives its PC, as its capture wrote it.
nom_pc() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1], encoding="utf-8"))["pc"])' "$1/manifest.json"; }

transferer windows-vers-linux "$n_windows" "$(nom_pc "$travail/capture-windows")" \
  "$linux" --essai-recevoir "$travail/recu-linux" -- \
  "$wine_essai" "$exe" --essai-envoyer "$(windows "$profil")" 127.0.0.1 CODE
transferer linux-vers-windows "$n_linux" "$(nom_pc "$travail/capture-linux")" \
  "$wine_essai" "$exe" --essai-recevoir "$(windows "$travail/recu-windows")" -- \
  "$linux" --essai-envoyer "$profil" 127.0.0.1 CODE

# A received folder against its reference capture, and the capture against the profile.
comparer() {
  python3 - "$@" <<'FIN'
import json, os, subprocess, sys

nom, recu, reference, profil = sys.argv[1:5]
echecs = []
for chemin in (os.path.join(recu, "controle.json"), os.path.join(recu, "manifest.json")):
    if not os.path.isfile(chemin):
        print(f"ÉCHEC : {nom} : pas de {os.path.relpath(chemin, os.path.dirname(recu))}", file=sys.stderr)
        sys.exit(1)

def fichiers(dossier):
    rels = set()
    for base, _, noms in os.walk(dossier):
        for n in noms:
            rels.add(os.path.relpath(os.path.join(base, n), dossier))
    return rels

def lire(chemin):
    with open(chemin, "rb") as f:
        return f.read()

def json_de(chemin):
    with open(chemin, encoding="utf-8") as f:
        return json.load(f)

r, ref = fichiers(recu), fichiers(reference)
for rel in sorted(ref - r):
    echecs.append(f"absent de la réception : {rel}")
for rel in sorted(r - ref):
    echecs.append(f"en trop dans la réception : {rel}")
for rel in sorted(r & ref - {"manifest.json"}):
    if lire(os.path.join(recu, rel)) != lire(os.path.join(reference, rel)):
        echecs.append(f"contenu différent : {rel}")

controle = json_de(os.path.join(recu, "controle.json"))
if controle != json_de(os.path.join(reference, "controle.json")):
    echecs.append("controle.json diffère de celui de la capture")
if set(controle) != r - {"manifest.json", "controle.json"}:
    echecs.append(f"controle.json ne liste pas exactement les fichiers reçus : {sorted(controle)}")
for rel, empreinte in sorted(controle.items()):
    chemin = os.path.join(recu, rel)
    if os.path.isfile(chemin):
        b3 = subprocess.run(["b3sum", "--no-names", chemin], capture_output=True, text=True).stdout.strip()
        if b3 != empreinte:
            echecs.append(f"empreinte de {rel} : {empreinte} dans controle.json, {b3} pour le fichier")

# The same manifest but for the capture's date and its witness (sealed with a fresh salt).
manifestes = [json_de(os.path.join(d, "manifest.json")) for d in (recu, reference)]
for m in manifestes:
    m.pop("date", None)
    m.pop("temoin", None)
if manifestes[0] != manifestes[1]:
    echecs.append("manifest.json diffère de celui de la capture (hors date et témoin)")

# Every file of the profile, in the reference capture under its known folder's label, and received with its
# modification time.
libelles = {"Desktop": "Bureau", "Documents": "Documents", "Pictures": "Images", "Music": "Musique"}
for rel in sorted(fichiers(profil)):
    premier, _, reste = rel.partition(os.sep)
    dans_migration = os.path.join("fichiers", libelles[premier], reste)
    capture = os.path.join(reference, dans_migration)
    if not os.path.isfile(capture) or lire(capture) != lire(os.path.join(profil, rel)):
        echecs.append(f"la capture n'a pas {rel} tel quel")
    source = os.stat(os.path.join(profil, rel)).st_mtime_ns
    for dossier in (reference, recu):
        chemin = os.path.join(dossier, dans_migration)
        if os.path.isfile(chemin) and abs(os.stat(chemin).st_mtime_ns - source) > 1_000_000:
            echecs.append(f"date de {os.path.relpath(chemin, os.path.dirname(dossier))} : "
                          f"{os.stat(chemin).st_mtime_ns} ns, {source} ns dans le profil")

for e in echecs:
    print(f"ÉCHEC : {nom} : {e}", file=sys.stderr)
sys.exit(1 if echecs else 0)
FIN
}

comparer "du programme Windows au programme Linux" "$travail/recu-linux" "$travail/capture-windows" "$profil" ||
  echecs=$((echecs + 1))
comparer "du programme Linux au programme Windows" "$travail/recu-windows" "$travail/capture-linux" "$profil" ||
  echecs=$((echecs + 1))

[ "$echecs" -eq 0 ] || exit 1
echo "Envoi et réception entre le programme Windows sous Wine et le programme Linux : $n_windows élément(s) dans chaque sens"
