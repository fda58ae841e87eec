#!/usr/bin/env bash
# The Windows readmes' cmd examples, run by Wine's cmd from batch files: the
# quoting, and each readme's lines that join several months, as written, on a
# May saved without its last empty line. Then a memo appended to itself,
# refused through cmd and from the Unix shell alike.
#   wine_cmd_test.sh WINE DAYRILL.exe LUMSIFT.exe README.txt [README.ja.txt ...]
. "$(dirname "$0")/../test_preamble.sh"
set -o pipefail
wine=$1 dayrill=$2 lumsift=$3
shift 3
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
for readme in "$@"; do
  name=$(basename "$readme")
  # The readme's lines from the one that makes gap.txt to the end of their block.
  sed -n '/^  echo\.> gap\.txt/,/^\r\?$/p' "$readme" | sed 's/\r$//; s/^  //; /^$/d' > "$work/joining"
  grep -q '^lumsift /s dentist all.txt$' "$work/joining" || fail_now "$name: no joined search: $(cat "$work/joining")"
  # In a batch file, as the readmes say, %f is written %%f.
  { echo '@echo off'; sed 's/%/%%/g' "$work/joining"; } | sed 's/$/\r/' > "$work/joining.bat"
  rm -f "$work/all.txt" "$work/gap.txt"
  (cd "$work" && "$wine" cmd /c joining.bat) > "$work/joined" || fail_now "$name: cmd: status $?"
  tr -d '\r' < "$work/joined" > "$work/joined.lf"
  printf '# 1990/05/08  :dentist 10:00\n# 1990/06/01  :dentist 09:30\n' | cmp - <(head -2 "$work/joined.lf") ||
    fail_now "$name: the joined months: $(head -2 "$work/joined.lf")"
  sundays=$(grep -c '(Sun)' "$work/joined.lf")
  [ "$sundays" = 8 ] || fail_now "$name: the joined months have $sundays Sundays, not 8"
done
echo "cmd: \"(Sun)\" finds the 4 Sundays, '(Sun)' nothing; each readme's joined months keep each note on its day"

# A memo searched into itself with >> is refused and left as it was, both
# where cmd opens the output and where Wine makes it from a Unix descriptor,
# which has no file index; another file is appended to.
"$wine" "$work/dayrill.exe" /y90 /m5 > "$work/y.txt"
cp "$work/y.txt" "$work/y.before"
printf '%s\r\n' '@echo off' 'lumsift /s : y.txt >> y.txt' 'echo %errorlevel%' > "$work/itself.bat"
(cd "$work" && "$wine" cmd /c itself.bat) > "$work/itself" || true  # cmd ends with the last errorlevel
[ "$(tr -d '\r' < "$work/itself")" = 1 ] || fail_now "cmd: y.txt >> y.txt gave status $(cat "$work/itself")"
cmp "$work/y.txt" "$work/y.before" || fail_now "cmd: y.txt >> y.txt changed the memo"
status=0
(cd "$work" && timeout 60 "$wine" lumsift.exe /s : y.txt >> y.txt) || status=$?
[ "$status" = 1 ] || fail_now "shell: y.txt >> y.txt gave status $status"
cmp "$work/y.txt" "$work/y.before" || fail_now "shell: y.txt >> y.txt changed the memo"
ln "$work/y.txt" "$work/link.txt"
status=0
(cd "$work" && timeout 60 "$wine" lumsift.exe /s : y.txt >> link.txt) || status=$?
[ "$status" = 1 ] || fail_now "shell: y.txt >> a hard link of it gave status $status"
echo before > "$work/other.txt"
(cd "$work" && "$wine" lumsift.exe /s 05/08 y.txt >> other.txt) || fail_now "shell: y.txt >> other.txt: status $?"
"$wine" "$work/lumsift.exe" /s 05/08 "$work/y.txt" | cat <(echo before) - | cmp - "$work/other.txt" ||
  fail_now "shell: other.txt: $(cat "$work/other.txt")"
echo "a memo appended to itself is refused through cmd and from the shell, and left as it was"
