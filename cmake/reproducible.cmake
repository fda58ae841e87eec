# The packages made from one commit are the same bytes wherever it is built:
# every time stamp in them (the archives' entries, the Windows programs' link
# time, the HTML pages) is memo_source_date_epoch. That is SOURCE_DATE_EPOCH
# when the builder sets it; otherwise the last commit's time, taken here at
# configure time, and outside a git tree the date of this release's pages.
set(memo_release_date_epoch 1797724800)  # 2026-12-20 00:00:00 UTC

# The release's date as the manual pages and the changelog print it, made
# from the one number above (string(TIMESTAMP) reads SOURCE_DATE_EPOCH).
function(memo_release_date out format)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${memo_release_date_epoch})
  string(TIMESTAMP date "${format}" UTC)
  if(DEFINED saved)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  set(${out} "${date}" PARENT_SCOPE)
endfunction()
memo_release_date(memo_page_date "%Y-%m-%d")
memo_release_date(memo_changelog_date "%a, %d %b %Y %H:%M:%S +0000")

function(memo_commit_time out)
  set(${out} "" PARENT_SCOPE)
  find_package(Git QUIET)
  if(NOT GIT_FOUND)
    return()
  endif()
  # Only a git tree whose top is this source tree: sources unpacked inside
  # some other repository take the fixed date.
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed)
    return()
  endif()
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" source)
  if(NOT top STREQUAL source)
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE time RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND time MATCHES "^[0-9]+$")
    set(${out} ${time} PARENT_SCOPE)
  endif()
endfunction()

if("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(memo_source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  memo_commit_time(memo_source_date_epoch)
  if(NOT memo_source_date_epoch)
    set(memo_source_date_epoch ${memo_release_date_epoch})
  endif()
endif()
message(STATUS "Time stamps in the packages: ${memo_source_date_epoch} (SOURCE_DATE_EPOCH)")

# Tools that stamp their output read SOURCE_DATE_EPOCH: this runs one with it.
set(memo_with_source_date ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${memo_source_date_epoch})

# The Windows linker writes its time into every program's header.
if(WIN32 AND NOT CMAKE_CXX_LINKER_LAUNCHER)
  set(CMAKE_CXX_LINKER_LAUNCHER ${memo_with_source_date})
endif()

# cpack reads this before it writes an archive: each entry's time.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/source_date.cpack)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE}
     CONTENT "if(NOT \"\$ENV{SOURCE_DATE_EPOCH}\" MATCHES \"^[0-9]+\$\")\n  set(ENV{SOURCE_DATE_EPOCH} @memo_source_date_epoch@)\nendif()\n"
     @ONLY)
