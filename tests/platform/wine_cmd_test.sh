#!/usr/bin/env bash
# The Windows readmes' cmd examples, run by Wine's cmd from batch files: the
# quoting, and each readme's lines that join several months, as written, on a
# May saved without its last empty line.
#   wine_cmd_test.sh WINE DAYRILL.exe LUMSIFT.exe README.txt [README.ja.txt ...]
set -euo pipefail
wine=$1 dayrill=$2 lumsift=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM  # a stopped run removes its folder too
cp "$dayrill" "$lumsift" "$work"
mkdir "$work/memo"
fail() { echo "FAILED: $*"; exit 1; }

printf '%s\r\n' '@echo off' \
  'dayrill /y90 /m5 > may1990.txt' \
  'lumsift /t "(Sun)" may1990.txt > quoted.txt' \
  'echo quoted %errorlevel%' \
  "lumsift /t '(Sun)' may1990.txt > apostrophes.txt" \
  'echo apostrophes %errorlevel%' > "$work/examples.bat"
(cd "$work" && "$wine" cmd /c examples.bat) > "$work/statuses" || fail "cmd: status $?"
tr -d '\r' < "$work/statuses" | cmp - <(printf 'quoted 0\napostrophes 0\n') || fail "statuses: $(cat "$work/statuses")"

sundays=$(grep -c '(Sun)' "$work/quoted.txt")
[ "$sundays" = 4 ] || fail "\"(Sun)\" found $sundays Sundays, not 4"
[ ! -s "$work/apostrophes.txt" ] || fail "'(Sun)' is not meant to find anything in cmd"

# The months, with a note on 8 May and on 1 June, May short of its last empty line.
"$wine" "$work/dayrill.exe" /y90 /m5 | sed '44s/^:/:dentist 10:00/' | head -c -2 > "$work/memo/1990-05.txt"
"$wine" "$work/dayrill.exe" /y90 /m6 | sed '2s/^:/:dentist 09:30/' > "$work/memo/1990-06.txt"
for readme in "$@"; do
  name=$(basename "$readme")
  # The readme's lines from the one that makes gap.txt to the end of their block.
  sed -n '/^  echo\.> gap\.txt/,/^\r\?$/p' "$readme" | sed 's/\r$//; s/^  //; /^$/d' > "$work/joining"
  grep -q '^lumsift /s dentist all.txt$' "$work/joining" || fail "$name: no joined search: $(cat "$work/joining")"
  # In a batch file, as the readmes say, %f is written %%f.
  { echo '@echo off'; sed 's/%/%%/g' "$work/joining"; } | sed 's/$/\r/' > "$work/joining.bat"
  rm -f "$work/all.txt" "$work/gap.txt"
  (cd "$work" && "$wine" cmd /c joining.bat) > "$work/joined" || fail "$name: cmd: status $?"
  tr -d '\r' < "$work/joined" > "$work/joined.lf"
  printf '# 1990/05/08  :dentist 10:00\n# 1990/06/01  :dentist 09:30\n' | cmp - <(head -2 "$work/joined.lf") ||
    fail "$name: the joined months: $(head -2 "$work/joined.lf")"
  sundays=$(grep -c '(Sun)' "$work/joined.lf")
  [ "$sundays" = 8 ] || fail "$name: the joined months have $sundays Sundays, not 8"
done
echo "cmd: \"(Sun)\" finds the 4 Sundays, '(Sun)' nothing; each readme's joined months keep each note on its day"
