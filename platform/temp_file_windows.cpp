// The file gets a unique name in the temporary folder and is opened to be
// deleted when its last handle closes, which the system does at any exit.
#include <windows.h>

#include "platform/temp_file.h"

namespace platform {

namespace {

constexpr DWORD largest_piece = 1u << 30;

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

HANDLE open_deleted_on_close() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    DWORD size = GetTempPathW(MAX_PATH + 1, folder);
    if (size == 0 || size > MAX_PATH || GetTempFileNameW(folder, L"lms", 0, name) == 0) return INVALID_HANDLE_VALUE;
    // GetTempFileNameW has made the name as an empty file: it is opened
    // again, to go on close; if that fails, it goes now.
    HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) DeleteFileW(name);
    return file;
}

}  // namespace

temp_file::~temp_file() {
    if (handle_ != -1) CloseHandle(handle_of(handle_));
}

bool temp_file::open() {
    if (handle_ == -1) {
        HANDLE file = open_deleted_on_close();
        if (file != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<std::intptr_t>(file);
    }
    return handle_ != -1;
}

bool temp_file::write_at(std::uint64_t offset, const char* bytes, std::size_t size) {
    while (size > 0) {
        OVERLAPPED at = at_offset(offset);
        DWORD want = size > largest_piece ? largest_piece : static_cast<DWORD>(size);
        DWORD put = 0;
        if (!WriteFile(handle_of(handle_), bytes, want, &put, &at) || put == 0) return false;
        bytes += put;
        size -= put;
        offset += put;
    }
    return true;
}

}  // namespace platform
