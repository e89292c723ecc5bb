# Sourced by the fakes: kvt_sortie KEY prints $KVT_FAUX_SORTIES/KEY.txt (standard output) and KEY.err (error
# output), then exits with the code in KEY.code (0 when that file is missing); it returns without doing
# anything when none of the three files exists, so that the fake goes on with its own default answer.
# kvt_dernier sets $dernier to the last argument.
kvt_sortie() {
  [ -n "${KVT_FAUX_SORTIES:-}" ] || return 0
  kvt_f="$KVT_FAUX_SORTIES/$1"
  [ -f "$kvt_f.txt" ] || [ -f "$kvt_f.err" ] || [ -f "$kvt_f.code" ] || return 0
  [ -f "$kvt_f.txt" ] && cat "$kvt_f.txt"
  [ -f "$kvt_f.err" ] && cat "$kvt_f.err" >&2
  if [ -f "$kvt_f.code" ]; then exit "$(cat "$kvt_f.code")"; fi
  exit 0
}
kvt_dernier() {
  dernier=
  for kvt_a in "$@"; do dernier=$kvt_a; done
}
