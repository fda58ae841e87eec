# What is installed, and the packages made of it: on Linux a Debian package
# (cpack in the build tree gives dayrill_<version>_amd64.deb), on Windows a
# ZIP (dayrill-<version>-win64.zip) with both programs at its top, the README
# and the manual as HTML pages.
set(CPACK_PACKAGE_NAME dayrill)
set(CPACK_PACKAGE_CONTACT "dayrill maintainers <maintainers@dayrill.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "day-by-day memo generator (dayrill) and finder (lumsift)")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY dayrill)

if(WIN32)
  install(TARGETS dayrill lumsift RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME dayrill-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  include(CPack)
  return()
endif()

install(TARGETS dayrill lumsift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Each line of the long description within 80 columns, as Debian asks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "dayrill writes a blank memo for one month: one entry per day, headed by the
date and the weekday, with the name of the Japanese national holiday.
lumsift finds the entries and lines of such a memo that hold a string.
Both read and write Shift_JIS text with CR LF line ends.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://dayrill.example.org/")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # libc only: the C++ runtime is linked in
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
