// Windows reserves each thread's stack as it starts it, with its own guard
// page; the thread is the C runtime's, so that its per-thread data is set up.
#include "platform/helper_threads.h"

#include <new>
#include <process.h>
#include <vector>
#include <windows.h>

namespace platform {

namespace {

struct slot {
    HANDLE thread = nullptr;  // null: not running
    thread_body body = nullptr;
    void* context = nullptr;
};

unsigned __stdcall run(void* context) noexcept {
    auto& own = *static_cast<slot*>(context);
    own.body(own.context);
    return 0;
}

}  // namespace

struct helper_threads::state {
    std::vector<slot> slots;
};

helper_threads::helper_threads() = default;

helper_threads::~helper_threads() { join_all(); }

bool helper_threads::make(std::size_t count) {
    try {
        state_ = std::make_unique<state>();
        state_->slots.resize(count);
    } catch (const std::bad_alloc&) {
        state_.reset();
        return false;
    }
    return true;
}

bool helper_threads::start(std::size_t index, thread_body body, void* context) {
    slot& own = state_->slots[index];
    own.body = body;
    own.context = context;
    own.thread = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, run, &own, 0, nullptr));
    return own.thread != nullptr;
}

void helper_threads::join_all() {
    if (state_ == nullptr) return;
    for (slot& own : state_->slots) {
        if (own.thread == nullptr) continue;
        ::WaitForSingleObject(own.thread, INFINITE);
        ::CloseHandle(own.thread);
        own.thread = nullptr;
    }
}

}  // namespace platform
