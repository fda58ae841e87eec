// Files on Windows: opened through their wide name, so a Japanese name
// opens under any code page, and read as bytes with no text mode. A file on
// disk is read only by offset, through a handle opened for overlapped I/O:
// Windows runs such reads side by side, where it queues every read on a
// synchronous handle, and no file pointer is shared between threads.
#include <windows.h>

#include <string>

#include "platform/file_input.h"

namespace platform {

namespace {

constexpr DWORD largest_read = 1u << 30;

// Editors, backup and sync tools hold files open with delete access; a
// reader that does not share delete could not open such a file at all.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

input_file& file_of(void* context) { return *static_cast<input_file*>(context); }

HANDLE handle_of(const input_file& file) { return reinterpret_cast<HANDLE>(file.handle); }

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

// The same file again, for overlapped reads. Where the system cannot, the
// synchronous handle stays: its reads by offset are queued, but just as right.
HANDLE for_overlapped_reads(HANDLE file) {
    HANDLE again = ReOpenFile(file, GENERIC_READ, share_all, FILE_FLAG_OVERLAPPED);
    if (again == INVALID_HANDLE_VALUE) return file;
    CloseHandle(file);
    return again;
}

// Each thread waits for its reads on an event of its own, made once: the
// file's handle itself is signalled by any read that ends, not just ours.
struct read_event {
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~read_event() {
        if (handle != nullptr) CloseHandle(handle);
    }
};

// One read from `offset`, on either kind of handle: an overlapped one may
// answer "pending", and then the thread's event is waited for (ReadFile
// resets it first).
std::ptrdiff_t read_from(HANDLE file, std::uint64_t offset, char* into, std::size_t capacity) {
    thread_local read_event event;
    if (event.handle == nullptr) return -1;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    at.hEvent = event.handle;
    DWORD want = capacity > largest_read ? largest_read : static_cast<DWORD>(capacity);
    DWORD got = 0;
    if (ReadFile(file, into, want, &got, &at) ||
        (GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(file, &at, &got, TRUE)))
        return got;
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

}  // namespace

input_file open_for_reading(std::string_view name) {
    // The name is used exactly as given: opening it is the job.
    std::wstring path = wide(name);
    HANDLE file = path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {-1, false, 0};
    LARGE_INTEGER size{};
    bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size);
    if (regular) file = for_overlapped_reads(file);
    return {reinterpret_cast<std::intptr_t>(file), regular, regular ? static_cast<std::uint64_t>(size.QuadPart) : 0};
}

std::ptrdiff_t read_file(void* context, char* into, std::size_t capacity) {
    input_file& file = file_of(context);
    if (file.regular) {
        std::ptrdiff_t got = read_from(handle_of(file), file.position, into, capacity);
        if (got > 0) file.position += static_cast<std::uint64_t>(got);
        return got;
    }
    DWORD got = 0;
    DWORD want = capacity > largest_read ? largest_read : static_cast<DWORD>(capacity);
    if (ReadFile(handle_of(file), into, want, &got, nullptr)) return got;
    // A pipe whose writer has gone has simply ended.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

std::ptrdiff_t read_file_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    return read_from(handle_of(file_of(context)), offset, into, capacity);
}

// A file on disk has a volume serial number and a file index, which name it
// whatever its path; a pipe, a console or a device has none to compare, so
// only files on disk are told apart, and only where the system gives both
// numbers: a standard output that Wine made from a Unix descriptor gives
// none, and refusing it would refuse every redirection there.
output_place where_output_is(const input_file& file) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == INVALID_HANDLE_VALUE || out == nullptr) return output_place::elsewhere;  // no standard output
    if (!file.regular || GetFileType(out) != FILE_TYPE_DISK) return output_place::elsewhere;
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    if (!GetFileInformationByHandle(handle_of(file), &x) || !GetFileInformationByHandle(out, &y))
        return output_place::elsewhere;
    bool same = x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
                x.nFileIndexLow == y.nFileIndexLow;
    return same ? output_place::same_file : output_place::elsewhere;
}

}  // namespace platform
