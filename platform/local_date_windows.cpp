/*
 * Asks Windows for the local year and month.
 */
#include <windows.h>

#include "platform/local_date.h"

namespace platform {

std::optional<local_date> today() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // wYear is the full year and wMonth starts at 1, so neither needs an offset.
    return local_date{static_cast<std::int16_t>(now.wYear), static_cast<std::int16_t>(now.wMonth)};
}

}  // namespace platform
