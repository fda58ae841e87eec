/* The floor of a run that opens a file, reads it and writes what it read:
 * plain C, built and linked as the programs are, in pieces of up to 1 MiB.
 *   copy_floor FILE > OUT
 * On a one-month memo it is the start-up floor; on a saved output of a
 * search it is the floor of writing those bytes from memory (the page cache). */
#include <fcntl.h>
#include <unistd.h>

static char buffer[1 << 20];

static int write_all(const char* bytes, ssize_t size) {
    while (size > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, (size_t)size);
        if (n <= 0) return 0;
        bytes += n;
        size -= n;
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        if (!write_all(buffer, got)) return 1;
    close(fd);
    return got < 0 || close(STDOUT_FILENO) != 0;
}
