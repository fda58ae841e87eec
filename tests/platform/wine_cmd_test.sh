#!/usr/bin/env bash
# The README.txt's cmd examples, run by Wine's cmd from batch files: its
# quoting, and the lines that join several months, as written, on a May saved
# without its last empty line.
#   wine_cmd_test.sh WINE DAYRILL.exe LUMSIFT.exe README.txt
. "$(dirname "$0")/../test_preamble.sh"
set -o pipefail
wine=$1 dayrill=$2 lumsift=$3 readme=$4
cp "$dayrill" "$lumsift" "$work"
mkdir "$work/memo"

printf '%s\r\n' '@echo off' \
  'dayrill /y90 /m5 > may1990.txt' \
  'lumsift /t "(Sun)" may1990.txt > quoted.txt' \
  'echo quoted %errorlevel%' \
  "lumsift /t '(Sun)' may1990.txt > apostrophes.txt" \
  'echo apostrophes %errorlevel%' > "$work/examples.bat"
(cd "$work" && "$wine" cmd /c examples.bat) > "$work/statuses" || fail_now "cmd: status $?"
tr -d '\r' < "$work/statuses" | cmp - <(printf 'quoted 0\napostrophes 0\n') || fail_now "statuses: $(cat "$work/statuses")"

sundays=$(grep -c '(Sun)' "$work/quoted.txt")
[ "$sundays" = 4 ] || fail_now "\"(Sun)\" found $sundays Sundays, not 4"
[ ! -s "$work/apostrophes.txt" ] || fail_now "'(Sun)' is not meant to find anything in cmd"

# The months, with a note on 8 May and on 1 June, May short of its last empty line.
"$wine" "$work/dayrill.exe" /y90 /m5 | sed '44s/^:/:dentist 10:00/' | head -c -2 > "$work/memo/1990-05.txt"
"$wine" "$work/dayrill.exe" /y90 /m6 | sed '2s/^:/:dentist 09:30/' > "$work/memo/1990-06.txt"
# The README.txt's lines from the one that makes gap.txt to the end of their block.
sed -n '/^  echo\.> gap\.txt/,/^$/p' "$readme" | sed 's/^  //; /^$/d' > "$work/joining"
grep -q '^lumsift /s dentist all.txt$' "$work/joining" || fail_now "README.txt: no joined search: $(cat "$work/joining")"
# In a batch file, as README.txt says, %f is written %%f.
{ echo '@echo off'; sed 's/%/%%/g' "$work/joining"; } | sed 's/$/\r/' > "$work/joining.bat"
(cd "$work" && "$wine" cmd /c joining.bat) > "$work/joined" || fail_now "cmd: status $?"
tr -d '\r' < "$work/joined" > "$work/joined.lf"
printf '# 1990/05/08  :dentist 10:00\n# 1990/06/01  :dentist 09:30\n' | cmp - <(head -2 "$work/joined.lf") ||
  fail_now "the joined months: $(head -2 "$work/joined.lf")"
sundays=$(grep -c '(Sun)' "$work/joined.lf")
[ "$sundays" = 8 ] || fail_now "the joined months have $sundays Sundays, not 8"
echo "cmd: \"(Sun)\" finds the 4 Sundays, '(Sun)' nothing; the README.txt's joined months keep each note on its day"
