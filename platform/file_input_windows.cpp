// Files on Windows: opened through their wide name, so a Japanese name
// opens under any code page, and read as bytes with no text mode. A file on
// disk is read only by offset, through a handle opened for overlapped I/O:
// Windows runs such reads side by side, where it queues every read on a
// synchronous handle, and no file pointer is shared between threads.
#include <windows.h>

#include <cstring>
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

input_file open_for_reading(const file_name& name) {
    // The name is used exactly as given: opening it is the job.
    HANDLE file = name.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(name.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {-1, false, 0};
    LARGE_INTEGER size{};
    bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size);
    if (regular) file = for_overlapped_reads(file);
    return {reinterpret_cast<std::intptr_t>(file), regular, regular ? static_cast<std::uint64_t>(size.QuadPart) : 0};
}

void close_file(input_file& file) {
    if (file.handle >= 0) CloseHandle(handle_of(file));
    file.handle = -1;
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

namespace {

// What one way of naming a file says of two handles.
enum class naming { same, different, silent };

// The volume serial number and the file index: what Windows gives a file
// on disk, whatever its path, hard links included.
naming by_file_index(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    if (!GetFileInformationByHandle(a, &x) || !GetFileInformationByHandle(b, &y)) return naming::silent;
    bool same = x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
                x.nFileIndexLow == y.nFileIndexLow;
    return same ? naming::same : naming::different;
}

// The 128-bit file id. Wine gives a standard output made from a Unix
// descriptor its inode but no volume (0): equal ids there may still be two
// files on two volumes, so they decide nothing.
naming by_file_id(HANDLE a, HANDLE b) {
    FILE_ID_INFO x{}, y{};
    if (!GetFileInformationByHandleEx(a, FileIdInfo, &x, sizeof x) ||
        !GetFileInformationByHandleEx(b, FileIdInfo, &y, sizeof y))
        return naming::silent;
    if (std::memcmp(&x.FileId, &y.FileId, sizeof x.FileId) != 0) return naming::different;
    if (x.VolumeSerialNumber == 0 || y.VolumeSerialNumber == 0) return naming::silent;
    return x.VolumeSerialNumber == y.VolumeSerialNumber ? naming::same : naming::different;
}

// The path the system resolves a handle to, links and mounted folders
// followed; empty where it has none to give.
std::wstring final_path(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_NT);
        if (size == 0) return {};
        if (size < path.size()) return path.substr(0, size);
        path.resize(size);  // too small: size counts the ending null too
    }
}

naming by_final_path(HANDLE a, HANDLE b) {
    std::wstring x = final_path(a), y = final_path(b);
    if (x.empty() || y.empty()) return naming::silent;
    int order = CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE);
    return order == CSTR_EQUAL ? naming::same : naming::different;
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// A console read (CON, CONIN$) while a console shows the output would wait
// for a person to type the memo. Otherwise only files on disk can be the
// same. Each way of naming a file is asked in turn until one can tell, since
// each has its gaps (a standard output that Wine made from a Unix descriptor
// has neither a file index nor a final path); where none can, the output is
// taken as the input.
output_place where_output_is(const input_file& file) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == INVALID_HANDLE_VALUE || out == nullptr) return output_place::elsewhere;  // no standard output
    if (is_console(handle_of(file)) && is_console(out)) return output_place::same_stream;
    if (!file.regular || GetFileType(out) != FILE_TYPE_DISK) return output_place::elsewhere;
    for (naming (*ask)(HANDLE, HANDLE) : {by_file_index, by_file_id, by_final_path}) {
        naming said = ask(handle_of(file), out);
        if (said != naming::silent) return said == naming::same ? output_place::same_file : output_place::elsewhere;
    }
    return output_place::unknown;
}

}  // namespace platform
