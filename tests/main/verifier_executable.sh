#!/usr/bin/env bash
# Checks the Windows program as built, with the cross binutils of this machine:
#   verifier_executable.sh <korvanet-migration.exe> <target triplet>
# only Windows' own DLLs imported; the Windows subsystem; the resources: the manifest (administrator rights,
# identity, DPI awareness, Windows 10), the icon group of seven 32-bit icons and the version.
set -uo pipefail
exe=$1
objdump=$2-objdump
echecs=0
echec() {
  echo "ÉCHEC : $*" >&2
  echecs=$((echecs + 1))
}

entete=$("$objdump" -p "$exe") || {
  echo "ÉCHEC : $exe illisible" >&2
  exit 1
}

# Windows' own libraries only (no compiler runtime, no third-party DLL).
permises=(kernel32.dll user32.dll gdi32.dll shell32.dll ole32.dll oleaut32.dll advapi32.dll bcrypt.dll ws2_32.dll
  userenv.dll ntdll.dll msvcrt.dll opengl32.dll imm32.dll comdlg32.dll shlwapi.dll dwmapi.dll winmm.dll)
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$entete" | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || echec "aucune DLL importée lue"
for dll in $dlls; do
  permise=0
  for p in "${permises[@]}"; do [ "$dll" = "$p" ] && permise=1; done
  [ "$permise" -eq 1 ] || echec "DLL hors de Windows : $dll"
done
grep -q '^Subsystem[[:space:]].*(Windows GUI)' <<<"$entete" || echec "pas du sous-système Windows"

# Resources: each leaf of the resource directory, with its type, address (relative to the image) and size.
base=$(sed -n 's/^ImageBase[[:space:]]*//p' <<<"$entete")
read -r vma decalage < <("$objdump" -h "$exe" | awk '$2 == ".rsrc" { print $4, $6 }')
[ -n "${vma:-}" ] || {
  echec "pas de section de ressources"
  exit 1
}
feuilles=$(awk '
  { gsub(",", "") }
  /^[0-9a-f]+   Entry: ID: / { type = $4 }
  /Leaf: Addr: / { print type, $4, $6 }' <<<"$entete")
# The bytes of the first resource of a type (hexadecimal id as objdump writes it).
ressource() {
  local type=$1 addr taille
  read -r _ addr taille < <(awk -v t="$type" '$1 == t { print; exit }' <<<"$feuilles")
  [ -n "${addr:-}" ] || return 1
  local debut=$((addr - (0x$vma - 0x$base) + 0x$decalage))
  dd if="$exe" iflag=skip_bytes,count_bytes skip=$debut count=$((taille)) bs=65536 status=none
}
nombre() { awk -v t="$1" '$1 == t' <<<"$feuilles" | wc -l; }

manifeste=$(ressource 0x000018 | tr -d '\r') || echec "pas de manifeste"
for attendu in 'name="Korvanet.Migration"' 'version="3.0.0.0"' 'processorArchitecture="amd64"' \
  'level="requireAdministrator"' 'uiAccess="false"' '>true/pm<' '>PerMonitorV2<' \
  '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'; do
  grep -qF "$attendu" <<<"$manifeste" || echec "manifeste sans $attendu"
done

[ "$(nombre 0x000003)" -eq 7 ] || echec "icônes : $(nombre 0x000003) au lieu de 7"
[ "$(nombre 0x00000e)" -eq 1 ] || echec "groupes d'icônes : $(nombre 0x00000e) au lieu de 1"
# GRPICONDIR (reserved 0, type 1, count 7), then 14-byte entries: width, height, colours, reserved, planes,
# bits per pixel, size, id.
groupe=$(ressource 0x00000e | od -An -v -tu1 | tr -s ' \n' ' ')
read -r -a o <<<"$groupe"
if [ "${#o[@]}" -ne $((6 + 7 * 14)) ]; then
  echec "groupe d'icônes de ${#o[@]} octets"
else
  [ "${o[*]:0:6}" = "0 0 1 0 7 0" ] || echec "en-tête du groupe d'icônes : ${o[*]:0:6}"
  cotes=""
  for i in 0 1 2 3 4 5 6; do
    e=$((6 + 14 * i))
    cotes+="${o[e]}x${o[e + 1]}:$((o[e + 6] + 256 * o[e + 7])) "
  done
  [ "$cotes" = "16x16:32 24x24:32 32x32:32 48x48:32 64x64:32 128x128:32 0x0:32 " ] ||
    echec "entrées du groupe d'icônes : $cotes"
fi

version=$(ressource 0x000010 | tr -d '\0') || echec "pas de version"
for attendu in 'CompanyName' 'Korvanet' 'FileDescription' 'Korvanet Migration' 'ProductVersion' '3.0.0.0' \
  '0C0C04B0'; do
  grep -qaF "$attendu" <<<"$version" || echec "version sans $attendu"
done

[ "$echecs" -eq 0 ] || exit 1
echo "korvanet-migration.exe : DLL du système, sous-système Windows, manifeste, icônes et version conformes"
