#include <ctime>

#include "platform/local_date.h"

namespace platform {

std::optional<local_date> today() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &parts) == nullptr) return std::nullopt;
    return local_date{static_cast<std::int16_t>(parts.tm_year + 1900), static_cast<std::int16_t>(parts.tm_mon + 1)};
}

}  // namespace platform
