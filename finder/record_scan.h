// The finder's walk over memo text: groups lines into records and writes the
// matches of title mode or string mode. Bytes in, bytes out: the text comes
// from a read function and the matches go to a text output.
#pragma once

#include <cstddef>
#include <string_view>

#include "finder/scan_mode.h"
#include "platform/text_output.h"

namespace finder {

// Fills up to `capacity` bytes; returns how many, 0 at the end, < 0 on error.
using read_fn = std::ptrdiff_t (*)(void* context, char* into, std::size_t capacity);

struct text_source {
    read_fn read;
    void* context;
};

enum class scan_result { end_of_text, read_error, out_of_memory };

// Reads the whole text once and writes what matches. Lines of any length are
// held whole; memory otherwise stays at one block.
scan_result scan_records(scan_mode mode, std::string_view pattern, text_source source,
                         platform::text_output& out);

}  // namespace finder
