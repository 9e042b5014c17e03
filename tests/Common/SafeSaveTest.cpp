/*
 * Checks SaveFileSafely, which replaces a file's content while keeping its mode and creates a new
 * file under the umask. On a short write, a failed sync, a full disk or a read-only folder it
 * throws SaveError and leaves the old file as the folder's only entry. The write and fsync calls
 * go through SaveFileCalls, which the tests replace to force failures and TearDown restores.
 */
#include "Common/SafeSave.h"

#include "TestSupport.h"

#include <cerrno>
#include <sys/stat.h>

namespace vigil {
namespace {

using test::Listing;
using test::ReadFile;
using test::WriteFile;

class SafeSave : public testing::Test {
protected:
    test::TempDir dir;
    std::string path = dir.File("Vigil.lst");
    // 1000 bytes, so an old file left partly overwritten would show in the comparison.
    std::string old = std::string(1000, 'o');

    // Restores the real calls after every test, so a forced failure cannot leak into the next
    // test.
    void TearDown() override { SaveFileCalls() = FileCalls{::write, ::fsync}; }

    // The save must fail with this text and leave the old file as it was.
    void ExpectFailureKeepsOld(const std::string& bytes, const char* text, bool atCreate)
    {
        try {
            SaveFileSafely(path, bytes);
            ADD_FAILURE() << "save succeeded";
        } catch (const SaveError& e) {
            EXPECT_STREQ(e.what(), text);
            // Of the cases here, only the read-only folder expects atCreate to be true.
            EXPECT_EQ(e.atCreate, atCreate);
        }
        EXPECT_EQ(ReadFile(path), old);
        // A failed save must leave no temporary or partial file beside the target.
        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"Vigil.lst"});
    }
};

TEST_F(SafeSave, ReplacesTheFileAndKeepsItsMode)
{
    WriteFile(path, old);
    ::chmod(path.c_str(), 0640);
    SaveFileSafely(path, "new");
    EXPECT_EQ(ReadFile(path), "new");
    struct stat st{};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"Vigil.lst"});
}

TEST_F(SafeSave, CreatesANewFileUnderTheUmask)
{
    const mode_t previous = ::umask(022);
    SaveFileSafely(path, std::string());
    ::umask(previous);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(SafeSave, ShortWriteIsDiskFull)
{
    WriteFile(path, old);
    // Each write passes at most 100 of the bytes asked for, and a 5000-byte save must report that
    // short write as Disk full.
    SaveFileCalls().write = [](int fd, const void* data, size_t size) {
        return ::write(fd, data, size > 100 ? 100 : size);
    };
    ExpectFailureKeepsOld(std::string(5000, 'n'), "Disk full", false);
}

TEST_F(SafeSave, FailingSyncIsReportedAndKeepsTheOldFile)
{
    WriteFile(path, old);
    SaveFileCalls().fsync = [](int) { errno = EIO; return -1; };
    // EIO has no text of its own, so it is reported as the numbered "I/O error 5".
    ExpectFailureKeepsOld("new", "I/O error 5", false);
}

TEST_F(SafeSave, FullDiskKeepsTheOldFile)
{
    VIGIL_REQUIRE_ROOT();
    // A 16 KiB tmpfs cannot hold the 83000-byte save, so the disk fills before the new content is
    // complete.
    test::MountSmallTmpfs(dir.path(), 16 * 1024);
    WriteFile(path, old);
    ExpectFailureKeepsOld(std::string(83000, 'n'), "Disk full", false);
    test::Unmount(dir.path());
}

TEST_F(SafeSave, ReadOnlyDirectoryIsAccessDenied)
{
    VIGIL_REQUIRE_ROOT();
    WriteFile(path, old);
    test::MountReadOnly(dir.path());
    ExpectFailureKeepsOld("new", "File access denied", true);
    test::Unmount(dir.path());
}

TEST(ReadFileIfExists, MissingFileIsNothingAndADirectoryIsAnError)
{
    test::TempDir dir;
    // A missing file gives an empty optional rather than an error, and content with a NUL byte
    // comes back whole.
    EXPECT_FALSE(ReadFileIfExists(dir.File("absent")).has_value());
    WriteFile(dir.File("present"), std::string("a\0b", 3));
    EXPECT_EQ(ReadFileIfExists(dir.File("present")), std::string("a\0b", 3));
    EXPECT_THROW(ReadFileIfExists(dir.path().string()), IoError);
}

}  // namespace
}  // namespace vigil
