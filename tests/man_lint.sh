#!/bin/sh
# Lints each manual page (compressed ones too): groff with every warning on, man itself on a UTF-8
# terminal, and mandoc -Tlint where mandoc is installed. An English page (one not under ja/) must
# also render on every device that lacks its glyphs: ASCII, as man does in the C locale, and the
# printers (groff's default device, PostScript for man -t, and PDF where groff has that device).
# Any message fails.
. "$(dirname "$0")/test_preamble.sh"
# A check's messages, where it printed any, are a failure.
report() { [ -z "$2" ] || fail "$1:
$2"; }
for page in "$@"; do
  english=1
  case "$page" in */ja/*) english=0 ;; esac
  case "$page" in  # an installed page is compressed: lint its text
    *.gz) plain="$work/$(printf %s "$page" | tr / _)"; gzip -dc "$page" > "${plain%.gz}"; page="${plain%.gz}" ;;
  esac
  report "$page (groff)" "$(preconv "$page" | groff -man -Tutf8 -ww -z 2>&1 >/dev/null)"
  report "$page (man -l)" "$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)"
  if [ "$english" = 1 ]; then
    report "$page (groff -Tascii)" "$(groff -man -Tascii -ww -z "$page" 2>&1 >/dev/null)"
    report "$page (man -l in C)" "$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)"
    report "$page (man -l, LANG=C)" "$(env -u LC_ALL LANG=C MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)"
    for device in "" -Tps -Tpdf; do
      [ "$device" = -Tpdf ] && ! groff -Tpdf -z < /dev/null 2>/dev/null && continue  # groff-base has no PDF
      report "$page (groff ${device:-default device})" "$(groff -man $device -ww -z "$page" 2>&1 >/dev/null)"
    done
  fi
  if command -v mandoc >/dev/null 2>&1; then
    report "$page (mandoc)" "$(mandoc -Tlint "$page" 2>&1)"
  fi
done
exit "$failed"
