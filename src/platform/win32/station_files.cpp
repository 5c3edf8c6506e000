/*
 * Keeps the same contract with Win32 calls. The fresh file is made with CREATE_NEW and flushed
 * with FlushFileBuffers. MoveFileExA then moves it over the target, replacing any existing file,
 * with MOVEFILE_WRITE_THROUGH so the call returns only once the move is flushed. No directory is
 * synced here; make_directory and remove_file_durably report only the result of their call.
 */
#include "platform/station_files.h"

#include <windows.h>

#include <string>

namespace platform {

namespace {

bool write_all(HANDLE file, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        // WriteFile takes a DWORD count, so larger buffers go out in pieces of at most 0x40000000
        // bytes each.
        const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        // A call that writes nothing counts as a failure, so the loop cannot spin.
        if (!::WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

}  // namespace

bool make_directory(const char* path) {
    if (::CreateDirectoryA(path, nullptr)) {
        return true;
    }
    // Only an existing entry is looked at further, and it must be a directory.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool replace_file_durably(const char* path, const uint8_t* bytes, size_t count) {
    std::string fresh;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; file == INVALID_HANDLE_VALUE && attempt < FRESH_NAME_ATTEMPTS; ++attempt) {
        fresh = fresh_name(path, ::GetCurrentProcessId(), attempt);
        // CREATE_NEW fails on any name that exists, a link's too.
        file = ::CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        // Only ERROR_FILE_EXISTS moves on to the next name; any other error ends at once.
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
            return false;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The contents are flushed before the handle closes, so the move never puts unflushed data in
    // the target's place.
    const bool written = write_all(file, bytes, count) && ::FlushFileBuffers(file);
    // On any failure the fresh file is deleted and the target stays as it was.
    if (!::CloseHandle(file) || !written ||
        !::MoveFileExA(fresh.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileA(fresh.c_str());
        return false;
    }
    return true;
}

bool remove_file_durably(const char* path) {
    if (::DeleteFileA(path)) {
        return true;
    }
    const DWORD error = ::GetLastError();
    // A missing file or a missing directory counts as removed.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool list_directory(const char* path, void (*each)(const char* name, void* context), void* context) {
    WIN32_FIND_DATAA found;
    // The "\*" pattern matches every entry in the directory.
    const HANDLE search = ::FindFirstFileA((std::string(path) + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A missing directory lists as empty.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    do {
        // Directories, "." and ".." among them, are skipped, so each receives only files.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            each(found.cFileName, context);
        }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return true;
}

}  // namespace platform
