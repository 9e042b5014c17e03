/*
 * Opens the folder, records its device and inode as identity text, then tries a non-blocking
 * exclusive flock on the descriptor, which the destructor closes to release the lock.
 */
#include "Common/FolderLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigil {

FolderLock::FolderLock(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat status{};
    if (::fstat(fd_, &status) == 0) {
        char text[40];
        std::snprintf(text, sizeof text, "%llx-%llx", static_cast<unsigned long long>(status.st_dev),
                      static_cast<unsigned long long>(status.st_ino));
        identity_ = text;
    }
    int result;
    do result = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    // Only EWOULDBLOCK counts as another holder; other failures, such as a file system without
    // locks, leave it false.
    heldByAnother_ = result != 0 && errno == EWOULDBLOCK;
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace vigil
