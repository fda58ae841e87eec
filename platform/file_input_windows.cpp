// Files on Windows: opened through their wide name, so a Japanese name
// opens under any code page, and read as bytes with no text mode.
#include <windows.h>

#include <string>

#include "platform/file_input.h"

namespace platform {

namespace {

HANDLE handle_of(void* context) {
    return reinterpret_cast<HANDLE>(static_cast<input_file*>(context)->handle);
}

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

bool same_file(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

input_file open_for_reading(std::string_view name) {
    // The name is used exactly as given: opening it is the job.
    std::wstring path = wide(name);
    HANDLE file = path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {-1, false, 0};
    LARGE_INTEGER size{};
    bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size);
    return {reinterpret_cast<std::intptr_t>(file), regular, regular ? static_cast<std::uint64_t>(size.QuadPart) : 0};
}

std::ptrdiff_t read_file(void* context, char* into, std::size_t capacity) {
    DWORD got = 0;
    DWORD want = capacity > 1u << 30 ? 1u << 30 : static_cast<DWORD>(capacity);
    if (ReadFile(handle_of(context), into, want, &got, nullptr)) return got;
    // A pipe whose writer has gone has simply ended.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

std::ptrdiff_t read_file_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    // A positional read on a synchronous handle moves the file pointer: it
    // is put back, so the reading in order goes on where it was.
    HANDLE file = handle_of(context);
    LARGE_INTEGER here{}, zero{};
    if (!SetFilePointerEx(file, zero, &here, FILE_CURRENT)) return -1;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    DWORD want = capacity > 1u << 30 ? 1u << 30 : static_cast<DWORD>(capacity);
    bool read = ReadFile(file, into, want, &got, &at) || GetLastError() == ERROR_HANDLE_EOF;
    if (!SetFilePointerEx(file, here, nullptr, FILE_BEGIN) || !read) return -1;
    return got;
}

bool is_standard_output(const input_file& file) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    return file.regular && out != INVALID_HANDLE_VALUE && out != nullptr && GetFileType(out) == FILE_TYPE_DISK &&
           same_file(reinterpret_cast<HANDLE>(file.handle), out);
}

}  // namespace platform
