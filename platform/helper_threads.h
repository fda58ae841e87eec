// The helper threads of one piece of work (one file per OS). On POSIX their
// stacks are one mapping made with the rest of the work's memory, before the
// first of them starts: a thread started later then maps nothing, where a
// stack of its own waits for the address space on the page faults of the
// threads already running (the rare word on 6 cores: the last helper began
// a median 2.0-2.2 ms into the run against 3.0-3.9; on a host loaded twice
// over, the scheduler's delay hides the difference).
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

using thread_body = void (*)(void* context);

class helper_threads {
public:
    helper_threads();
    helper_threads(const helper_threads&) = delete;
    helper_threads& operator=(const helper_threads&) = delete;
    ~helper_threads();  // joins every thread started, then frees their stacks

    // Room for `count` threads; false when there is no memory for it. Where
    // no stacks can be made beforehand, each thread gets the system's own.
    [[nodiscard]] bool make(std::size_t count);
    // Starts `body(context)` as thread `slot` (below the count made, each
    // slot once); false when the system gives no thread. `body` must not throw.
    [[nodiscard]] bool start(std::size_t slot, thread_body body, void* context);
    // Waits for every thread started to end, in the order of their slots: one
    // that starts others ends only after it has started them.
    void join_all();

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace platform
