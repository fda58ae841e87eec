#!/bin/sh
# Installs the build into a fresh prefix and runs the installed programs.
. "$(dirname "$0")/test_preamble.sh"
build="$1" golden="$2"
prefix="$work"
cmake --install "$build" --prefix "$prefix" >/dev/null
for page in man1/dayrill.1 man1/lumsift.1 ja/man1/dayrill.1 ja/man1/lumsift.1; do
  gzip -t "$prefix/share/man/$page.gz"
done
test -s "$prefix/share/doc/dayrill/copyright"
# Debian's lintian overrides go into the package only, not into a prefix.
if [ -e "$prefix/share/lintian" ]; then echo "a plain install wrote share/lintian"; exit 1; fi
"$prefix/bin/dayrill" /y90 /m5 > "$prefix/may.txt"
cmp "$golden" "$prefix/may.txt"
test "$("$prefix/bin/lumsift" /s 05/03 "$prefix/may.txt")" = "$(printf '# 1990/05/03  # 1990/05/03 \r')"
status=0
"$prefix/bin/lumsift" /T x "$prefix/may.txt" > /dev/null || status=$?
test "$status" -eq 1
echo "installed programs run from $prefix"
