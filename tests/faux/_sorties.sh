# Sourced by the fakes: kvt_sortie KEY prints $KVT_FAUX_SORTIES/KEY.txt (standard output) and KEY.err (error
# output), then exits with the code in KEY.code (0 when that file is missing); it returns without doing
# anything when none of the three files exists, so that the fake goes on with its own default answer.
# kvt_dernier sets $dernier to the last argument.
# KEY.LANG.txt, when present, replaces KEY.txt for a tool that speaks LANG (gettext's choice, kvt_langue).
kvt_sortie() {
  [ -n "${KVT_FAUX_SORTIES:-}" ] || return 0
  kvt_f="$KVT_FAUX_SORTIES/$1"
  [ -f "$kvt_f.txt" ] || [ -f "$kvt_f.err" ] || [ -f "$kvt_f.code" ] || return 0
  kvt_l=$(kvt_langue)
  if [ -n "$kvt_l" ] && [ -f "$kvt_f.$kvt_l.txt" ]; then cat "$kvt_f.$kvt_l.txt"; elif [ -f "$kvt_f.txt" ]; then cat "$kvt_f.txt"; fi
  [ -f "$kvt_f.err" ] && cat "$kvt_f.err" >&2
  if [ -f "$kvt_f.code" ]; then exit "$(cat "$kvt_f.code")"; fi
  exit 0
}
kvt_dernier() {
  dernier=
  for kvt_a in "$@"; do dernier=$kvt_a; done
}
# The language a translated tool speaks, as gettext chooses it: none (English) under the C locale (LANGUAGE
# is then ignored), else the first of LANGUAGE, else the messages locale (LC_ALL, LC_MESSAGES, LANG).
kvt_langue() {
  kvt_loc=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
  case "$kvt_loc" in ""|C|C.*|POSIX) return 0 ;; esac
  kvt_lg=${LANGUAGE:-$kvt_loc}
  kvt_lg=${kvt_lg%%:*}
  printf '%s\n' "${kvt_lg%%[_.@]*}"
}
