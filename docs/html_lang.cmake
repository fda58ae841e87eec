# cmake -DHTML=page.html -DLANGUAGE=ja -P html_lang.cmake
# Names the page's language on its <html> element: without it a browser may
# draw the kanji of a Japanese page with Chinese glyphs.
file(READ "${HTML}" page)
string(REGEX MATCH "<html[ >]" element "${page}")
if(NOT element)
  message(FATAL_ERROR "${HTML}: no <html> element")
endif()
string(FIND "${page}" "${element}" at)
math(EXPR at "${at} + 5")
string(SUBSTRING "${page}" 0 ${at} head)
string(SUBSTRING "${page}" ${at} -1 tail)
file(WRITE "${HTML}" "${head} lang=\"${LANGUAGE}\"${tail}")
