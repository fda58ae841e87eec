// One mapping holds every stack, each above a guard of its own that no
// access may cross.
#include "platform/helper_threads.h"

#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Deeper than any frame we make, so that an overflow lands in the guard.
constexpr std::size_t guard_size = 64u << 10;

struct slot {
    pthread_t thread{};
    thread_body body = nullptr;
    void* context = nullptr;
    bool started = false;
};

std::size_t page_rounded(std::size_t size) {
    long page = ::sysconf(_SC_PAGESIZE);
    std::size_t unit = page > 0 ? static_cast<std::size_t>(page) : 4096;
    return (size + unit - 1) / unit * unit;
}

// The stack a thread gets when none is given, so that a given one is as deep.
std::size_t system_stack_size() {
    pthread_attr_t attr;
    std::size_t size = 0;
    if (::pthread_attr_init(&attr) != 0) return 8u << 20;
    if (::pthread_attr_getstacksize(&attr, &size) != 0 || size == 0) size = 8u << 20;
    ::pthread_attr_destroy(&attr);
    return page_rounded(size);
}

void* run(void* context) noexcept {
    auto& own = *static_cast<slot*>(context);
    own.body(own.context);
    return nullptr;
}

}  // namespace

struct helper_threads::state {
    std::vector<slot> slots;
    char* mapping = nullptr;  // null: the system's stacks
    std::size_t mapping_size = 0, stack_size = 0;

    // Stacks for every slot, each above its guard; none where the system has no room.
    void make_stacks() {
        stack_size = system_stack_size();
        std::size_t each = guard_size + stack_size;
        if (slots.size() > SIZE_MAX / each) return;
        int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
#if defined(MAP_STACK)
        flags |= MAP_STACK;
#endif
        void* made = ::mmap(nullptr, each * slots.size(), PROT_READ | PROT_WRITE, flags, -1, 0);
        if (made == MAP_FAILED) return;
        mapping = static_cast<char*>(made);
        mapping_size = each * slots.size();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (::mprotect(mapping + i * each, guard_size, PROT_NONE) == 0) continue;
            ::munmap(mapping, mapping_size);  // an unguarded stack is no stack to give
            mapping = nullptr;
            return;
        }
    }

    bool given_stack(pthread_attr_t& attr, std::size_t index) const {
        if (mapping == nullptr) return true;
        char* low = mapping + index * (guard_size + stack_size) + guard_size;
        return ::pthread_attr_setstack(&attr, low, stack_size) == 0;
    }
};

helper_threads::helper_threads() = default;

helper_threads::~helper_threads() {
    join_all();
    if (state_ != nullptr && state_->mapping != nullptr) ::munmap(state_->mapping, state_->mapping_size);
}

bool helper_threads::make(std::size_t count) {
    try {
        state_ = std::make_unique<state>();
        state_->slots.resize(count);
    } catch (const std::bad_alloc&) {
        state_.reset();
        return false;
    }
    if (count > 0) state_->make_stacks();
    return true;
}

bool helper_threads::start(std::size_t index, thread_body body, void* context) {
    slot& own = state_->slots[index];
    own.body = body;
    own.context = context;
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0) return false;
    own.started = state_->given_stack(attr, index) && ::pthread_create(&own.thread, &attr, run, &own) == 0;
    ::pthread_attr_destroy(&attr);
    return own.started;
}

void helper_threads::join_all() {
    if (state_ == nullptr) return;
    for (slot& own : state_->slots) {
        if (!own.started) continue;
        ::pthread_join(own.thread, nullptr);
        own.started = false;
    }
}

}  // namespace platform
