#!/usr/bin/env bash
# The README.txt's cmd examples, run by Wine's cmd from a batch file: its
# quoting, and several months joined with copy /b.
#   wine_cmd_test.sh WINE DAYRILL.exe LUMSIFT.exe
set -euo pipefail
wine=$1 dayrill=$2 lumsift=$3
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
  'echo apostrophes %errorlevel%' \
  'dayrill /y90 /m5 > memo\1990-05.txt' \
  'dayrill /y90 /m6 > memo\1990-06.txt' \
  'copy /b memo\*.txt all.txt > nul' \
  'lumsift /s 03 all.txt > both.txt' > "$work/examples.bat"
(cd "$work" && "$wine" cmd /c examples.bat) > "$work/statuses" || fail "cmd: status $?"
tr -d '\r' < "$work/statuses" | cmp - <(printf 'quoted 0\napostrophes 0\n') || fail "statuses: $(cat "$work/statuses")"

sundays=$(grep -c '(Sun)' "$work/quoted.txt")
[ "$sundays" = 4 ] || fail "\"(Sun)\" found $sundays Sundays, not 4"
[ ! -s "$work/apostrophes.txt" ] || fail "'(Sun)' is not meant to find anything in cmd"
cat "$work/memo/1990-05.txt" "$work/memo/1990-06.txt" | cmp - "$work/all.txt" || fail "copy /b changed the months"
printf '# 1990/%s/03  # 1990/%s/03 \r\n' 05 05 06 06 | cmp - "$work/both.txt" || fail "the joined months: $(cat "$work/both.txt")"
echo "cmd: \"(Sun)\" finds the 4 Sundays, '(Sun)' nothing; copy /b joins months that one search reads"
