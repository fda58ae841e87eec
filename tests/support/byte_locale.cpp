// Every test binary on POSIX starts its programs in the C locale, where a
// pattern is compared as its bytes, whatever the locale of the shell that
// ran the tests; a test that wants another sets LC_ALL for its own runs.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool c_locale = ::setenv("LC_ALL", "C", 1) == 0;

}  // namespace
