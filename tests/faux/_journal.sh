# Sourced by the fakes: appends "name|arg1|arg2..." to $KVT_FAUX_JOURNAL.
kvt_journal() {
  [ -n "${KVT_FAUX_JOURNAL:-}" ] || return 0
  local ligne
  ligne=$(basename "$0")
  for a in "$@"; do ligne="$ligne|$a"; done
  printf '%s\n' "$ligne" >> "$KVT_FAUX_JOURNAL"
}
