// A std::mutex that clang's thread safety analysis (-Wthread-safety) can
// follow: a field marked MEMO_GUARDED_BY(m) is touched only with `m` held,
// a function marked MEMO_REQUIRES(m) is called only so, and one marked
// MEMO_EXCLUDES(m) never so. Other compilers see a plain mutex and lock.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define MEMO_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define MEMO_THREAD_ATTRIBUTE(x)
#endif

#define MEMO_CAPABILITY(x) MEMO_THREAD_ATTRIBUTE(capability(x))
#define MEMO_SCOPED_CAPABILITY MEMO_THREAD_ATTRIBUTE(scoped_lockable)
#define MEMO_GUARDED_BY(x) MEMO_THREAD_ATTRIBUTE(guarded_by(x))
#define MEMO_REQUIRES(...) MEMO_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define MEMO_EXCLUDES(...) MEMO_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define MEMO_ACQUIRE(...) MEMO_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define MEMO_RELEASE(...) MEMO_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define MEMO_NO_THREAD_SAFETY_ANALYSIS MEMO_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace finder {

class MEMO_CAPABILITY("mutex") checked_mutex {
public:
    void lock() MEMO_ACQUIRE() { mutex_.lock(); }
    void unlock() MEMO_RELEASE() { mutex_.unlock(); }

private:
    friend class checked_lock;
    std::mutex mutex_;
};

// Holds a checked_mutex for its scope. A wait on a condition variable gives
// the mutex up while it sleeps and holds it again before it returns, so to
// the analysis the mutex stays held: callers loop on their predicate.
class MEMO_SCOPED_CAPABILITY checked_lock {
public:
    explicit checked_lock(checked_mutex& mutex) MEMO_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
    ~checked_lock() MEMO_RELEASE() {}
    checked_lock(const checked_lock&) = delete;
    checked_lock& operator=(const checked_lock&) = delete;

    void wait(std::condition_variable& woken) { woken.wait(lock_); }

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace finder
