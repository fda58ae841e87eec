/*
 * Sends a run of lines to the output, whole where their bytes can stand, otherwise split at each
 * line feed and given new line ends.
 */
#include "finder/scan/match_printer.h"

#include <cstring>

#include "memo_text/reading_rules.h"

namespace finder {

void print_lines(platform::text_output& out, const char* from, const char* stop, bool all_cr_lf) {
    if (all_cr_lf) return platform::put_bytes(out, {from, static_cast<std::size_t>(stop - from)});
    for (const char* line = from; line < stop;) {
        // `stop` must lie just past a line feed: without one the search gives null, which the next
        // steps would use.
        const auto* lf = static_cast<const char*>(
            std::memchr(line, memo_text::line_feed, static_cast<std::size_t>(stop - line)));
        print_line(out, memo_text::line_content(line, lf));
        line = lf + 1;
    }
}

}  // namespace finder
