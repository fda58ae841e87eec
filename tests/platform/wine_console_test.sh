#!/usr/bin/env bash
# The programs on a console under Wine, and the same runs into a pipe.
#   wine_console_test.sh WINE DAYRILL.exe LUMSIFT.exe GOLDEN
# Run from a terminal, a program gets a console (code page 437 under Wine),
# and what it writes with WriteConsoleW reaches the terminal as UTF-8. The
# terminal's copy has escapes around each write (the cursor hidden and
# shown) and a CR before every line feed; with those accounted for it must
# be the memo's text exactly. Into a pipe, the bytes stay as they are.
. "$(dirname "$0")/../test_preamble.sh"
set -o pipefail
wine=$1 dayrill=$2 lumsift=$3 golden=$4

# Runs a program on a terminal, with nothing to type and a minute at most;
# its status is the program's.
on_terminal() {
  timeout 60 script -qec "$(printf '%q ' "$wine" "$@")" /dev/null < /dev/null > "$work/terminal"
}
# The usage text as the console shows it (it turns its tab into blanks to the next 8th column).
usage_shown() { printf '\r\r\n%8sA>lumsift /[ts] str file\r\r\n' ''; }
shown() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/terminal"; }
as_the_terminal_shows() { iconv -f CP932 -t UTF-8 "$1" | sed 's/$/\r/'; }

on_terminal "$dayrill" /y90 /m5 || fail_now "dayrill on a terminal: status $?"
shown | grep -q ':憲法記念日' || fail_now "no 憲法記念日 in UTF-8 on the terminal: $(shown | sed -n 15p | od -c | head -3)"
cmp <(shown) <(as_the_terminal_shows "$golden") || fail_now "the terminal shows more or less than the memo"
"$wine" "$dayrill" /y90 /m5 | cmp - "$golden" || fail_now "dayrill into a pipe differs from the golden file"
echo "dayrill: 憲法記念日 on the console as UTF-8; the piped bytes are the golden file's"

# One line whose characters are cut by the console's 8 KiB pieces (at
# byte 8191) and by the 64 KiB drains of the output buffer (at 65535).
kenpo_kinenbi=$'\x8c\x9b\x96\x40\x8b\x4c\x94\x4f\x93\xfa'  # 憲法記念日
xs() { head -c "$1" /dev/zero | tr '\0' x; }
{ xs 8191; printf %s "$kenpo_kinenbi"; xs 57334; printf '%s\r\n\r\n' "$kenpo_kinenbi"; } > "$work/long.txt"
on_terminal "$lumsift" /t x "$work/long.txt" || fail_now "lumsift on a terminal: status $?"
"$wine" "$lumsift" /t x "$work/long.txt" > "$work/piped" || fail_now "lumsift into a file: status $?"
cmp "$work/piped" "$work/long.txt" || fail_now "lumsift into a file changed the record"
# The terminal is 80 columns wide: the console breaks the long line there,
# and after a write that ends inside a row it draws that row again from
# its start, after a lone CR. So each row is taken as last drawn, and only
# the characters are compared, not where the rows end.
rows_as_drawn() { LC_ALL=C awk '{ sub(/\r+$/, ""); n = split($0, part, "\r"); printf "%s", part[n] }'; }
cmp <(shown | rows_as_drawn) <(iconv -f CP932 -t UTF-8 "$work/piped" | tr -d '\r\n') ||
  fail_now "characters cut between writes are not shown whole"
echo "lumsift: characters cut between writes to the console are shown whole"

# A broken character (an unassigned pair, a lone lead byte) is one U+FFFD,
# as on a Unix terminal, and takes nothing after it: the ASCII byte of an
# unassigned pair is shown as itself.
printf '# 1990/05/01 (Tue) -\r\n:\x89\xef\x8b\x63\x85\x40x\x8c\r\nEND\r\n\r\n' > "$work/broken.txt"
on_terminal "$lumsift" /s x "$work/broken.txt" || fail_now "lumsift on a terminal: status $?"
cmp <(shown) <(printf '# 1990/05/01  :会議\xef\xbf\xbd@x\xef\xbf\xbd\r\r\n') || fail_now "a broken character on the console: $(shown | od -c)"
echo "lumsift: a broken character is one U+FFFD on the console"

# An unassigned pair whose second byte is ASCII: one U+FFFD, then that byte.
printf '# 1990/05/01 (Tue) -\r\n:\x85ABC\r\nEND\r\n\r\n' > "$work/unassigned.txt"
on_terminal "$lumsift" /s ABC "$work/unassigned.txt" || fail_now "lumsift on a terminal: status $?"
cmp <(shown) <(printf '# 1990/05/01  :\xef\xbf\xbdABC\r\r\n') || fail_now "an unassigned pair on the console: $(shown | od -c)"
echo "lumsift: an unassigned pair keeps its ASCII byte on the console"

# The usage text goes the same way, with status 1.
status=0
on_terminal "$lumsift" || status=$?
[ "$status" = 1 ] || fail_now "lumsift with no arguments on a terminal: status $status"
cmp <(shown) <(usage_shown) || fail_now "the usage text on the console"
echo "lumsift: the usage text on the console, status 1"

# A console read by name while the console shows the output would wait for
# a person: refused at once, with the usage text.
for name in 'CONIN$' CON; do
  status=0
  on_terminal "$lumsift" /s x "$name" || status=$?
  [ "$status" = 1 ] || fail_now "lumsift reading $name on a console: status $status"
  cmp <(shown) <(usage_shown) || fail_now "reading $name: $(shown | od -c | head)"
done
echo "lumsift: a console read onto the console is refused, status 1"
