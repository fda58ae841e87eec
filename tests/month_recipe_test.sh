#!/bin/sh
# The recipe for searching every month at once, as README.md and both lumsift
# manual pages write it, run on two months: a May saved without its last
# empty line (or without its last line end too), with a note on 8 May, and a
# June with a note on 1 June. Each note must come out after its own day's stamp.
#   month_recipe_test.sh SOURCE_DIR BUILD_DIR
. "$(dirname "$0")/test_preamble.sh"
source_dir="$1" build_dir="$2"

# From the README: the command after "$ " and the output lines shown below it.
sed -n '/^  \$ for f in memo\//,/^  ```/p' "$source_dir/README.md" | sed 's/^  //; /^```/d' > "$work/readme"
[ -s "$work/readme" ] || fail_now "no month recipe in README.md"
sed -n '1s/^\$ //p' "$work/readme" > "$work/readme.sh"
sed '1d; s/$/\r/' "$work/readme" > "$work/expected"
# From each rendered manual page: the command, with the line that continues it.
for page in "$build_dir/docs/man1/lumsift.1" "$build_dir/docs/ja/man1/lumsift.1"; do
  name="$(printf %s "$page" | tr / _).sh"
  preconv "$page" | groff -man -Tutf8 -P-cbou 2> /dev/null |
    sed -n '/^ *for f in memo\//{N;s/^ *//;s/\n */\n/;p;}' > "$work/$name"
  [ -s "$work/$name" ] || fail "no month recipe in $page"
done

ln -s "$build_dir" "$work/build"  # the README runs build/lumsift from the source folder
for trimmed in 2 4; do  # the last empty line's CR LF; the last line end as well
  rm -rf "$work/memo" && mkdir "$work/memo"
  "$build_dir/dayrill" /y90 /m5 | sed '44s/^:/:dentist 10:00/' | head -c -$trimmed > "$work/memo/1990-05.txt"
  "$build_dir/dayrill" /y90 /m6 | sed '2s/^:/:dentist 09:30/' > "$work/memo/1990-06.txt"
  for recipe in "$work"/*.sh; do
    (cd "$work" && PATH="$build_dir:$PATH" sh "$recipe") > "$work/found" || fail "$recipe: status $?"
    cmp -s "$work/found" "$work/expected" || fail "$(basename "$recipe"), May short by $trimmed bytes: $(cat "$work/found")"
  done
done
[ "$failed" = 0 ] && echo "the month recipe of README.md and both manual pages keeps each note on its own day"
exit "$failed"
