# cmake -DHTML=page.html -DLANGUAGE=ja -P html_page.cmake
# Readies a manual page made HTML for a browser:
# - names the page's language on its <html> element: without it a browser
#   may draw the kanji of a Japanese page with Chinese glyphs;
# - styles the permalinks of headings and example tags as the text they
#   are, not as links (an underline would hide the _ of SHIFT_JIS);
# - in Japanese, drops the line breaks that the formatter left inside
#   sentences next to a kanji or kana, which a browser shows as blanks.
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
  string(REGEX REPLACE "${wide}\n +" "\\1" page "${page}")
  string(REGEX REPLACE "\n +${wide}" "\\1" page "${page}")
endif()
file(WRITE "${HTML}" "${page}")
