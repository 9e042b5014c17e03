#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vigil::test {

// A fresh directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Names in the directory, sorted.
std::vector<std::string> Listing(const std::filesystem::path& dir);

// Whether this process may create namespaces and mounts. When it may not,
// the test is skipped, or fails where VIGIL_REQUIRE_ROOT is set (as in CI).
bool HaveRoot();
#define VIGIL_REQUIRE_ROOT()                                                       \
    do {                                                                           \
        if (!::vigil::test::HaveRoot()) {                                          \
            if (std::getenv("VIGIL_REQUIRE_ROOT")) FAIL() << "needs root";         \
            GTEST_SKIP() << "needs root for namespaces and mounts";                \
        }                                                                          \
    } while (0)

// Mounts a tmpfs of the given size on dir, in a mount namespace of this
// process's own, so that the mount vanishes with the process.
void MountSmallTmpfs(const std::filesystem::path& dir, std::size_t bytes);
// Makes dir read-only by a bind mount onto itself.
void MountReadOnly(const std::filesystem::path& dir);
void Unmount(const std::filesystem::path& dir);

// While it lives, descriptor target (standard input or error) is a copy of
// source; its own comes back at the end.
class Redirected {
public:
    Redirected(int target, int source);
    ~Redirected();
    Redirected(const Redirected&) = delete;
    Redirected& operator=(const Redirected&) = delete;

private:
    int target_;
    int saved_;
};

// While it lives, this program's standard error goes to the file at path,
// which it empties first.
class ErrorOutputTo {
public:
    explicit ErrorOutputTo(const std::string& path);
    ~ErrorOutputTo();
    ErrorOutputTo(const ErrorOutputTo&) = delete;
    ErrorOutputTo& operator=(const ErrorOutputTo&) = delete;

private:
    int file_;
    Redirected redirected_;
};

}  // namespace vigil::test
