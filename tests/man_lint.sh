#!/bin/sh
# Formats each manual page with every groff warning on; any warning fails.
set -eu
failed=0
for page in "$@"; do
  warnings="$(preconv "$page" | groff -man -Tutf8 -ww -z 2>&1 >/dev/null)"
  if [ -n "$warnings" ]; then
    printf '%s:\n%s\n' "$page" "$warnings"
    failed=1
  fi
  # man itself must show it without complaint, on a UTF-8 terminal.
  shown="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)"
  if [ -n "$shown" ]; then
    printf '%s (man -l):\n%s\n' "$page" "$shown"
    failed=1
  fi
done
exit "$failed"
