#!/bin/sh
# Renders the four manual pages as the Windows package does (with mandoc, and
# with groff where it has its HTML device) and reads them as a browser shows
# them: no example needs a Unix shell or tool, no text speaks of a Unix
# locale or converter, and the Japanese pages keep the blanks between a
# command and its arguments but put none between two Japanese characters.
#   windows_manual_test.sh DOCS_SOURCE_DIR DOCS_BUILD_DIR
. "$(dirname "$0")/test_preamble.sh"
source_dir="$1" build_dir="$2"
# The text a browser shows: every run of white space one blank, no tags, the
# entities decoded, as UTF-8.
shown() {
  perl -CO -0777 -pe 's/\s+/ /g; s/<[^>]*>//g; s/&#x([0-9A-Fa-f]+);/chr hex $1/ge; s/&#([0-9]+);/chr $1/ge;
                      s/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&amp;/&/g' "$1"
}
renderers=""
if command -v mandoc > /dev/null 2>&1; then renderers="-DMANDOC=mandoc"; fi
# groff's HTML device up to 1.22 has no glyphs for Japanese: it drops every
# kanji and kana with a warning, so only a groff that renders them is tried.
if groff -Thtml < /dev/null > /dev/null 2>&1 && [ -z "$(printf '\\[u65E5]\n' | groff -Thtml 2>&1 >/dev/null)" ]; then
  renderers="$renderers -DGROFF=groff@-DPRECONV=preconv"
fi
[ -n "$renderers" ] || { echo "neither mandoc nor groff's HTML device: nothing to render"; exit 77; }
for renderer in $renderers; do
  for page in man1/dayrill man1/lumsift ja/man1/dayrill ja/man1/lumsift; do
    case "$page" in ja/*) language=ja ;; *) language=en ;; esac
    html="$work/$language-${page##*/}.html"
    # shellcheck disable=SC2046 # the renderer's two settings are two arguments
    cmake $(printf %s "$renderer" | tr @ ' ') -DPAGE="$build_dir/$page.1" -DHTML="$html" -DLANGUAGE="$language" \
      -P "$source_dir/windows_html.cmake"
    shown "$html" > "$html.txt"
    # The locale, EUC-JP and the C library's converters are Unix matters: a
    # Windows command line is always typed text.
    for unix_form in "/dev/stdin" '$(' "| less" "| iconv" "cat memo" LC_ALL LC_CTYPE EUC gconv; do
      if grep -qF -- "$unix_form" "$html.txt"; then fail "$renderer $page: $unix_form"; fi
    done
    # A pattern in apostrophes, which cmd passes on as part of it ('...', the
    # PowerShell form named in prose, aside).
    if grep -q " '[^' .][^' ]*'" "$html.txt"; then fail "$renderer $page: $(grep -o " '[^' .][^' ]*'" "$html.txt")"; fi
  done
  for expected in "lumsift - 日めくりメモから項目や行を探す" "lumsift /s 歯医者 may1990.txt" "lumsift /s 歯医者 all.txt" \
                  "見出しに文字列を含む記録"; do
    grep -qF -- "$expected" "$work/ja-lumsift.html.txt" || fail "$renderer ja lumsift: no \"$expected\""
  done
  grep -qF "dayrill - 1か月分の白紙の日めくりメモを書き出す" "$work/ja-dayrill.html.txt" || fail "$renderer ja dayrill: the NAME line"
  # Each SYNOPSIS, a blank between every two arguments, in both languages.
  for synopsis in "en-lumsift:lumsift /t|/s string file" "ja-lumsift:lumsift /t|/s 文字列 ファイル" \
                  "en-dayrill:dayrill [/yNN /mNN]" "ja-dayrill:dayrill [/yNN /mNN]"; do
    grep -qF -- "${synopsis#*:}" "$work/${synopsis%%:*}.html.txt" || fail "$renderer ${synopsis%%:*}: no \"${synopsis#*:}\""
  done
  # Between two Japanese characters (kana, kanji, full-width forms) a blank
  # stands only where the page has two words (the SYNOPSIS arguments): the
  # other breaks the formatter left there are joined.
  wide='[\x{3000}-\x{9FFF}\x{FF00}-\x{FFEF}]'
  for page in dayrill lumsift; do
    if perl -CI -ne "s/文字列 ファイル//g; exit 1 if /$wide $wide/" "$work/ja-$page.html.txt"; then :; else
      fail "$renderer ja $page: a blank between two Japanese characters"
    fi
  done
done
[ "$failed" = 0 ] && echo "Windows manual pages: Windows forms only; Japanese blanks where they belong ($renderers)"
exit "$failed"
