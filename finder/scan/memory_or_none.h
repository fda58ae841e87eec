// The one rule for memory that may not be there: a part that allocates is
// made whole or not at all, and the scan falls back (fewer threads, one
// thread, or a failure of its own) instead of letting the exception out.
#pragma once

#include <new>
#include <stdexcept>

namespace finder {

// Runs `make`; false when there was not the memory for it: no memory left,
// or a size past what a string or vector can hold.
template <class make_fn>
[[nodiscard]] bool made_or_none(make_fn&& make) {
    try {
        make();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

}  // namespace finder
