// Preloaded into a program (LD_PRELOAD): no converter opens, as on a system
// without the C library's conversion modules. Nothing else changes, so the
// run needs no root, no mount namespace and no folder of the system's.
#include <cerrno>
#include <iconv.h>

extern "C" iconv_t iconv_open(const char*, const char*) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}
