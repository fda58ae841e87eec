# What is installed, and the packages made of it: on Linux a Debian package
# (cpack in the build tree gives dayrill_<version>_amd64.deb), on Windows a
# ZIP (dayrill-<version>-win64.zip) whose one folder, dayrill-<version>-win64,
# holds both programs, a README.txt for Windows users (README.ja.txt in
# Japanese), LICENSE.txt and the manual as HTML pages.
set(CPACK_PACKAGE_NAME dayrill)
set(CPACK_PACKAGE_CONTACT "dayrill maintainers <maintainers@dayrill.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "day-by-day memo generator (dayrill) and finder (lumsift)")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY dayrill)

# Text for Windows readers, in CR LF; the README also in UTF-8 with its
# mark, so that every Notepad reads its Japanese examples right.
function(memo_windows_text source target)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(CONFIGURE "${text}" text @ONLY)
  string(REPLACE "\n" "\r\n" text "${text}")
  set(mark "")
  if(ARGN STREQUAL "UTF8_MARK")
    string(ASCII 239 187 191 mark)
  endif()
  file(WRITE ${target} "${mark}${text}")
endfunction()

if(WIN32)
  set(windows_texts ${PROJECT_BINARY_DIR}/windows-package)
  memo_windows_text(${PROJECT_SOURCE_DIR}/cmake/windows-readme.txt ${windows_texts}/README.txt UTF8_MARK)
  # The Japanese readme holds characters that Shift_JIS lacks (𠮷, �): UTF-8,
  # whose mark every Notepad since XP reads, on Japanese Windows and others.
  memo_windows_text(${PROJECT_SOURCE_DIR}/cmake/windows-readme.ja.txt ${windows_texts}/README.ja.txt UTF8_MARK)
  memo_windows_text(${PROJECT_SOURCE_DIR}/LICENSE ${windows_texts}/LICENSE.txt)
  install(TARGETS dayrill lumsift RUNTIME DESTINATION .)
  install(FILES ${windows_texts}/README.txt ${windows_texts}/README.ja.txt ${windows_texts}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME dayrill-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  include(CPack)
  return()
endif()

install(TARGETS dayrill lumsift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package, cmake --install --strip) drops the
# compilers' notes too, as Debian's dh_strip does: .comment and .note.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program dayrill lumsift)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                        RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR \"\${program}: strip failed (\${failed})\")
        endif()
      endforeach()
    endif()")
endif()
# Each line of the long description within 80 columns, as Debian asks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "dayrill writes a blank memo for one month: one entry per day, headed by the
date and the weekday, with a holiday name on 14 fixed dates (a fixed list,
the same every year, not the current official calendar).
lumsift finds the entries and lines of such a memo that hold a string.
Both read and write Shift_JIS text with CR LF line ends. On a terminal in a
UTF-8 locale a Japanese string is typed as it is and the memo is shown as
characters; files and pipes get the memo's bytes.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://dayrill.example.org/")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # libc only: the C++ runtime is linked in, iconv is libc's
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package holds everything a plain install does, and the files for Debian
# alone (lintian's overrides), which cmake --install leaves out.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
                                 "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
include(CPack)
