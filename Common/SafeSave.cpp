/*
 * Saves a file by writing a temporary beside it, syncing it, renaming it over or onto the path and
 * syncing the folder, so the path never holds a partly written file. write and fsync go through
 * SaveFileCalls, whose members can be replaced. The reading helpers open a path if it exists and
 * read it whole; ReadJudgedFileIfExists also records why the file may not be the user's own:
 * another owner, write access for group or others, or a symbolic link.
 */
#include "Common/SafeSave.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vigil {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over so the destructor does not close it again.
    int release() { int fd = fd_; fd_ = -1; return fd; }
private:
    int fd_;
};

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a" gives "/", "a/b" gives "a" and "b" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file beside path, created with O_EXCL so that the umask applies.
Fd CreateTemporary(const std::string& path, std::string& tempPath)
{
    std::random_device random;
    // Up to 100 random names are tried; only EEXIST leads to another try.
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp" + std::to_string(random());
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return Fd(fd);
        if (errno != EEXIST) throw SaveError(IoError::FromErrno(errno), true);
    }
    throw SaveError(IoError::FromErrno(EEXIST), true);
}

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = SaveFileCalls().write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SaveError(IoError::FromErrno(errno), false);
        // A short write is reported as disk full rather than retried.
        if (static_cast<std::size_t>(n) < bytes.size()) throw SaveError(IoError(IoError::DiskFull), false);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Check(int result)
{
    if (result != 0) throw SaveError(IoError::FromErrno(errno), false);
}

void KeepMode(int fd, const std::string& path, bool ownerOnly)
{
    struct stat mode{};
    if (::stat(path.c_str(), &mode) != 0) Check(::fstat(fd, &mode));
    // The old file's mode carries over, or the temporary's own when no file exists; ownerOnly
    // keeps only the owner and special bits, so 0644 becomes 0600.
    Check(::fchmod(fd, mode.st_mode & (ownerOnly ? 07700 : 07777)));
}

void SyncDirectory(const std::string& directory)
{
    Fd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) throw SaveError(IoError::FromErrno(errno), false);
    // Some file systems cannot sync a directory; the rename stands all the same.
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        throw SaveError(IoError::FromErrno(errno), false);
}

// The temporary file, written whole and synced, takes the name: over an old
// file, or only where none is.
void SaveThroughTemporary(const std::string& path, std::string_view bytes, bool ownerOnly, bool replace)
{
    std::string tempPath;
    Fd file = CreateTemporary(path, tempPath);
    try {
        KeepMode(file.get(), path, ownerOnly);
        WriteAll(file.get(), bytes);
        Check(SaveFileCalls().fsync(file.get()));
        // close is checked, since some write errors surface only there; release keeps Fd from
        // closing the descriptor twice.
        Check(::close(file.release()));
        // RENAME_NOREPLACE fails with EEXIST when the path exists, which SaveRecoveryCopy relies
        // on to move on to the next name.
        Check(replace ? ::rename(tempPath.c_str(), path.c_str())
                      : ::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE));
    } catch (...) {
        ::unlink(tempPath.c_str());
        throw;
    }
    // Outside the try: a failing folder sync leaves the renamed file in place, with no temporary
    // left to remove.
    SyncDirectory(DirectoryOf(path));
}

// The rest of the file.
std::string ReadAll(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IoError::FromErrno(errno);
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// The file opened for reading; -1 when it does not exist.
int OpenIfExists(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    // A missing file gives -1; any other failure throws.
    if (fd < 0 && errno != ENOENT) throw IoError::FromErrno(errno);
    return fd;
}

}  // namespace

FileCalls& SaveFileCalls()
{
    // One shared table: changing its members changes the calls every later save makes.
    static FileCalls calls{::write, ::fsync};
    return calls;
}

void SaveFileSafely(const std::string& path, std::string_view bytes, bool ownerOnly)
{
    SaveThroughTemporary(path, bytes, ownerOnly, true);
}

void SaveNewFile(const std::string& path, std::string_view bytes)
{
    SaveThroughTemporary(path, bytes, true, false);
}

std::optional<std::string> ReadFileIfExists(const std::string& path)
{
    const Fd file(OpenIfExists(path, 0));
    if (file.get() < 0) return std::nullopt;
    return ReadAll(file.get());
}

std::optional<std::string> NotOwnFile(const struct stat& status, const std::string& path)
{
    // The owner is compared with the effective user id.
    if (status.st_uid != ::geteuid()) return path + " belongs to another user";
    if (status.st_mode & (S_IWGRP | S_IWOTH)) return path + " may be written by others than its owner";
    return std::nullopt;
}

std::optional<JudgedFile> ReadJudgedFileIfExists(const std::string& path)
{
    // O_NOFOLLOW makes a symbolic link fail with ELOOP; the file is then opened through the link
    // and marked as not the user's own.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Whoever may change a link's target decides what is read through it.
    const bool link = fd < 0 && errno == ELOOP;
    if (link) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) throw IoError::FromErrno(errno);
    const Fd file(fd);
    if (file.get() < 0) return std::nullopt;
    struct stat status{};
    // fstat on the open descriptor judges the very file read, not whatever the path names later.
    if (::fstat(file.get(), &status) != 0) throw IoError::FromErrno(errno);
    JudgedFile judged{ReadAll(file.get()), NotOwnFile(status, path)};
    if (link) judged.notOwn = path + " is a symbolic link";
    return judged;
}

}  // namespace vigil
