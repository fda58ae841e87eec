# cmake -DHTML=page.html -DLANGUAGE=ja -P html_page.cmake
# Readies a manual page made HTML for a browser:
# - names the page's language on its <html> element: without it a browser
#   may draw the kanji of a Japanese page with Chinese glyphs;
# - styles the permalinks of headings and example tags as the text they
#   are, not as links (an underline would hide the _ of SHIFT_JIS);
# - in Japanese, drops the line breaks that the formatter left inside
#   sentences between two kanji or kana (markup between them aside), which
#   a browser shows as blanks; every other blank, such as the one between a
#   command and its argument, stays, and so does a break between two words
#   of markup (</i> before it, <i> after it: ".I 文字列" then ".I ファイル").
file(READ "${HTML}" page)
string(REGEX MATCH "<html[ >]" element "${page}")
if(NOT element)
  message(FATAL_ERROR "${HTML}: no <html> element")
endif()
string(FIND "${page}" "${element}" at)
math(EXPR at "${at} + 5")
string(SUBSTRING "${page}" 0 ${at} head)
string(SUBSTRING "${page}" ${at} -1 tail)
set(page "${head} lang=\"${LANGUAGE}\"${tail}")
string(REPLACE "</style>" "  a.permalink { color: inherit; text-decoration: none; }\n  </style>" page "${page}")
if(LANGUAGE STREQUAL "ja")
  # A character from U+3000 up, as mandoc writes it (&#x3001;) or groff (&#12289;).
  set(wide "(&#x[3-9A-F][0-9A-F][0-9A-F][0-9A-F];|&#(1[2-9]|[2-6][0-9])[0-9][0-9][0-9];)")
  set(tags "((<[^>]*>)*)")
  # A break with an inline element closing in the markup before it and one
  # opening in the markup after it stands between two words
  # (<i>文字列</i><b>\n</b><i>ファイル</i>): it is kept out of the join.
  set(inline "(a|b|i|em|span|code|strong|var)")
  set(kept "@memo-kept-break@")
  string(REGEX REPLACE "(</${inline}>(<[^>]*>)*)\n( +(<[^>]*>)*<${inline}[ >])" "\\1${kept}\\4" page "${page}")
  # Again until nothing changes: a character between two breaks ends one match.
  set(joined "")
  while(NOT joined STREQUAL page)
    set(joined "${page}")
    string(REGEX REPLACE "${wide}${tags}\n +${tags}${wide}" "\\1\\3\\5\\7" page "${page}")
  endwhile()
  string(REPLACE "${kept}" "\n" page "${page}")
endif()
file(WRITE "${HTML}" "${page}")
