// What the record scan prints: whole records by title, or lines after their stamp.
#pragma once

namespace finder {

enum class scan_mode { title, string };

}  // namespace finder
