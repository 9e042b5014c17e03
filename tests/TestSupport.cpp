/*
 * Helpers shared by the tests: a temporary directory, whole-file reads and writes, a sorted
 * listing and a root check. It also mounts a small tmpfs or a read-only bind inside a private
 * mount namespace, and redirects descriptors for a scope. Each system call that fails is turned
 * into a std::runtime_error carrying errno's text.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

namespace vigil::test {
namespace {

void Ensure(bool ok, const std::string& what)
{
    // Throws with the errno text of the call that just failed.
    if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void EnterPrivateMountNamespace()
{
    // The namespace is entered once per process; later mounts reuse it.
    static bool entered = false;
    if (entered) return;
    Ensure(::unshare(CLONE_NEWNS) == 0, "unshare");
    // Making / private recursively keeps the test's mounts from reaching the rest of the system.
    Ensure(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "make / private");
    entered = true;
}

}  // namespace

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vigil-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, which is why the name is read back from
    // pattern.
    Ensure(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened yields an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Listing(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Sorted, so a comparison does not depend on the order the directory returns.
    std::sort(names.begin(), names.end());
    return names;
}

bool HaveRoot()
{
    return ::geteuid() == 0;
}

void MountSmallTmpfs(const std::filesystem::path& dir, std::size_t bytes)
{
    EnterPrivateMountNamespace();
    const std::string options = "size=" + std::to_string(bytes);
    Ensure(::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0, "mount tmpfs");
}

void MountReadOnly(const std::filesystem::path& dir)
{
    EnterPrivateMountNamespace();
    // A bind mount takes no read-only flag on creation, so it is remounted read-only in a second
    // step.
    Ensure(::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0, "bind mount");
    Ensure(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0,
           "remount read-only");
}

void Unmount(const std::filesystem::path& dir)
{
    // MNT_DETACH unmounts at once even while something in the directory is still open.
    Ensure(::umount2(dir.c_str(), MNT_DETACH) == 0, "umount");
}

// A copy of the target is kept, so the destructor can put the original back with dup2 and then
// close the copy.
Redirected::Redirected(int target, int source) : target_(target), saved_(::dup(target))
{
    ::dup2(source, target_);
}

Redirected::~Redirected()
{
    ::dup2(saved_, target_);
    ::close(saved_);
}

// file_ is declared before redirected_, so the file is open before standard error is pointed at
// it.
ErrorOutputTo::ErrorOutputTo(const std::string& path)
    : file_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)), redirected_(STDERR_FILENO, file_)
{
}

ErrorOutputTo::~ErrorOutputTo()
{
    ::close(file_);
}

}  // namespace vigil::test
