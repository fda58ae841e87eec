#include "platform/file_input.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace platform {

int open_for_reading(std::string_view name) {
    // The name is used exactly as given: opening it is the job.
    std::string path(name);
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

std::ptrdiff_t read_file(void* context, char* into, std::size_t capacity) {
    int fd = *static_cast<int*>(context);
    for (;;) {
        ssize_t got = ::read(fd, into, capacity);
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

}  // namespace platform
