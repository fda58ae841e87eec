#!/bin/sh
# The recipe for searching every month at once, as the user's guide, the
# Japanese README and both lumsift manual pages write it, run on two months:
# a May saved without its last empty line (or without its last line end too)
# and a June, each with the notes the document's own output shows, and each
# beside the UTF-8 copy that the document's editing recipe makes. Each note
# must come out once, after its own day's stamp.
#   month_recipe_test.sh SOURCE_DIR BUILD_DIR
. "$(dirname "$0")/test_preamble.sh"
source_dir="$1" build_dir="$2"

# A document's recipe: the command after "$ " and the output lines shown
# below it, and the line of its editing recipe that makes the UTF-8 copy of
# may1990.txt.
from_document() {
  sed -n '/^ *\$ for f in memo\//,/^ *```/p' "$source_dir/$1" | sed 's/^ *//; /^```/d' > "$work/$2.block"
  [ -s "$work/$2.block" ] || { fail "no month recipe in $1"; return; }
  sed -n '1s/^\$ //p' "$work/$2.block" > "$work/$2.sh"
  sed '1d; s/$/\r/' "$work/$2.block" > "$work/$2.expected"
  grep -m1 "tr -d '.r' > may1990[^ ]* *#" "$source_dir/$1" | sed 's/^ *//' > "$work/$2.copy"
  [ -s "$work/$2.copy" ] || fail "no UTF-8 copy recipe in $1"
}
from_document docs/guide.md guide
from_document README.ja.md readme_ja
# From each rendered manual page: the command, with the line that continues
# it; the notes and the output are the guide's.
for page in "$build_dir/docs/man1/lumsift.1" "$build_dir/docs/ja/man1/lumsift.1"; do
  name="$(printf %s "$page" | tr / _)"
  preconv "$page" | groff -man -Tutf8 -P-cbou 2> /dev/null |
    sed -n '/^ *for f in memo\//{N;s/^ *//;s/\n */\n/;p;}' > "$work/$name.sh"
  [ -s "$work/$name.sh" ] || fail "no month recipe in $page"
  cp "$work/guide.expected" "$work/$name.expected" && cp "$work/guide.copy" "$work/$name.copy"
done

# The month MM of 1990, with each note "# 1990/MM/DD  :NOTE" of the expected
# output after the first colon of its day (line 6 × (DD - 1) + 2), in code
# page 932.
month_with_notes() {
  "$build_dir/dayrill" /y90 "/m$1" > "$work/blank"
  sed -n "s|^# 1990/$(printf %02d "$1")/\([0-9][0-9]\)  :\(.*\)\r\$|\1 \2|p" "$2" | while read -r day note; do
    printf '%ss/^:/:%s/\n' "$((6 * (${day#0} - 1) + 2))" "$(printf %s "$note" | iconv -f UTF-8 -t CP932)"
  done > "$work/notes.sed"
  LC_ALL=C sed -f "$work/notes.sed" "$work/blank"
}

ln -s "$build_dir" "$work/build"  # the documents run build/lumsift from the source folder
for recipe in "$work"/*.sh; do
  name="${recipe%.sh}"
  for trimmed in 2 4; do  # the last empty line's CR LF; the last line end as well
    rm -rf "$work/memo" && mkdir "$work/memo"
    month_with_notes 5 "$name.expected" | head -c -$trimmed > "$work/memo/1990-05.txt"
    month_with_notes 6 "$name.expected" > "$work/memo/1990-06.txt"
    for month in 1990-05 1990-06; do
      (cd "$work/memo" && sh -c "$(sed "s/may1990/$month/g" "$name.copy")") || fail "$(basename "$name"): copy of $month"
    done
    set -- "$work"/memo/*.txt  # the loop's months: the copies must not be among them
    [ $# = 2 ] || fail "$(basename "$name"): the loop over memo/*.txt takes $# files: $*"
    (cd "$work" && LC_ALL=C.UTF-8 PATH="$build_dir:$PATH" sh "$recipe") > "$work/found" || fail "$recipe: status $?"
    cmp -s "$work/found" "$name.expected" ||
      fail "$(basename "$name"), May short by $trimmed bytes: $(cat "$work/found")"
  done
done
[ "$failed" = 0 ] && echo "the month recipe of the guide, README.ja.md and both manual pages keeps each note on its own day"
exit "$failed"
