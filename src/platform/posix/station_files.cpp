/*
 * Keeps the station's own files on POSIX so that a crash leaves either the old or the new
 * contents. New contents go to a freshly created file, which is fsynced and renamed over the
 * target. The parent directory is then fsynced so that the rename itself survives a power loss.
 * make_directory and remove_file_durably sync the parent in the same way after changing an entry.
 */
#include "platform/station_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

namespace {

bool write_all(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        // An interrupted write is retried, and a partial write continues from where it stopped.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write counts as a failure, so the loop cannot spin without progress.
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// A rename or an unlink reaches the disk with the directory that holds it.
bool sync_directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    // For example, "logs/a.json" gives "logs", "/a" gives "/" and "a" gives ".".
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

bool make_directory(const char* path) {
    if (::mkdir(path, 0755) == 0) {
        // The new directory's entry lives in its parent, so the parent is the one synced.
        return sync_directory_of(path);
    }
    struct stat status;
    // EEXIST counts as success only when the existing entry is a directory, not a file of that
    // name.
    return errno == EEXIST && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool replace_file_durably(const char* path, const uint8_t* bytes, size_t count) {
    std::string fresh;
    int fd = -1;
    // Only EEXIST moves on to the next name; any other error ends at once. After all the names are
    // taken, the result is false.
    for (unsigned attempt = 0; fd < 0 && attempt < FRESH_NAME_ATTEMPTS; ++attempt) {
        fresh = fresh_name(path, static_cast<unsigned long>(::getpid()), attempt);
        fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    const bool written = write_all(fd, bytes, count) && ::fsync(fd) == 0;
    // close is checked because a deferred write error can surface there. On any failure the fresh
    // file is removed and the target stays as it was.
    if (::close(fd) != 0 || !written || ::rename(fresh.c_str(), path) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    return sync_directory_of(path);
}

bool remove_file_durably(const char* path) {
    if (::unlink(path) != 0) {
        // A missing file counts as removed, and there is nothing to sync.
        return errno == ENOENT;
    }
    return sync_directory_of(path);
}

bool list_directory(const char* path, void (*each)(const char* name, void* context), void* context) {
    DIR* directory = ::opendir(path);
    if (directory == nullptr) {
        // A missing directory lists as empty.
        return errno == ENOENT;
    }
    while (const dirent* entry = ::readdir(directory)) {
        // DT_UNKNOWN is passed through because some file systems do not fill d_type, so each may
        // then also receive names that are not regular files.
        if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) {
            each(entry->d_name, context);
        }
    }
    ::closedir(directory);
    return true;
}

}  // namespace platform
