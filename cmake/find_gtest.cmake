# GoogleTest for the tests: installed, or built from its sources
# (MEMO_GTEST_SOURCE, for cross-builds: Debian keeps them in
# /usr/src/googletest). Without either only the tests that need it are
# skipped: MEMO_GTEST says whether it was found.
set(MEMO_GTEST_SOURCE "" CACHE PATH "GoogleTest sources to build the tests with")
if(MEMO_GTEST_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${MEMO_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Its code is not held to this project's warning flags.
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
  if(NOT TARGET GTest::gtest)  # GoogleTest 1.12 names them itself
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  set(MEMO_GTEST ON)
else()
  find_package(GTest QUIET)
  set(MEMO_GTEST ${GTest_FOUND})
endif()
set(MEMO_GTEST_MISSING "GoogleTest not found: its unit, differential and end-to-end tests are skipped (on Debian: apt-get install libgtest-dev, and libbenchmark-dev for the micro-benchmarks)")
if(NOT MEMO_GTEST)
  message(STATUS "${MEMO_GTEST_MISSING}")
endif()
