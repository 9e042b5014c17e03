#pragma once

#include <string>

namespace vigil {

// An exclusive lock on a folder, held while the object lives: flock on the
// folder itself, so no file appears in it. Where the folder cannot be
// locked at all (a file system without locks), no other holder is assumed.
class FolderLock {
public:
    explicit FolderLock(const std::string& path = ".");
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Another holder, in this process or another, has the folder.
    bool HeldByAnother() const { return heldByAnother_; }
    // The folder's device and inode in hexadecimal, "DEV-INODE", the same
    // whatever path leads to it; empty when the folder cannot be opened.
    const std::string& Identity() const { return identity_; }

private:
    int fd_ = -1;
    bool heldByAnother_ = false;
    std::string identity_;
};

}  // namespace vigil
