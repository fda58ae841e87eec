// Closing standard output on POSIX systems, the last step of a run that
// succeeded: some file systems report a failed write only here.
#include <cerrno>
#include <unistd.h>

#include "platform/text_output.h"

namespace platform {

bool close_standard_output() {
    // EBADF: it was never open (whoever started us closed it), so nothing
    // written went astray; a write to it would have failed already.
    return ::close(STDOUT_FILENO) == 0 || errno == EBADF;
}

}  // namespace platform
