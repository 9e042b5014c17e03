/*
 * Checks that a FolderLock on a folder is seen by later locks on the same folder, even one reached
 * through a symbolic link, and by no lock elsewhere. It also checks that the lock leaves no file
 * behind once released.
 */
#include "Common/FolderLock.h"

#include "TestSupport.h"

#include <filesystem>

namespace vigil {
namespace {

TEST(FolderLock, OneHolderPerFolderUntilItLetsGo)
{
    test::TempDir dir;
    test::TempDir other;
    // The link inside other points at dir, so a lock taken through it must report dir's identity.
    std::filesystem::create_directory_symlink(dir.path(), other.path() / "link");
    {
        FolderLock first(dir.path().string());
        EXPECT_FALSE(first.HeldByAnother());
        FolderLock second(dir.path().string());
        EXPECT_TRUE(second.HeldByAnother());
        FolderLock throughALink((other.path() / "link").string());
        EXPECT_TRUE(throughALink.HeldByAnother());
        EXPECT_EQ(throughALink.Identity(), first.Identity());
        FolderLock elsewhere(other.path().string());
        EXPECT_FALSE(elsewhere.HeldByAnother());
        EXPECT_NE(elsewhere.Identity(), first.Identity());
    }
    // Every lock above was destroyed at the end of the block, so the folder is free again.
    FolderLock afterwards(dir.path().string());
    EXPECT_FALSE(afterwards.HeldByAnother());
    EXPECT_EQ(test::Listing(dir.path()), std::vector<std::string>{}) << "no lock file";
}

TEST(FolderLock, AFolderThatCannotBeOpenedIsNotHeld)
{
    test::TempDir dir;
    // A folder that does not exist gives a lock that is not held and has an empty identity.
    FolderLock missing((dir.path() / "none").string());
    EXPECT_FALSE(missing.HeldByAnother());
    EXPECT_EQ(missing.Identity(), "");
}

}  // namespace
}  // namespace vigil
