#include "Common/KeptFiles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace vigil {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class KeptFilesTest : public testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("Vigil.lst");
    KeptFiles files;
    int saves = 0;

    // A decoder that finds the file damaged when it holds "bad".
    void Load()
    {
        files.Load(path, [](const JudgedFile& file) {
            if (file.bytes.starts_with("bad")) throw Error("damaged");
        });
    }
    void Save()
    {
        files.Save(path, [this] {
            ++saves;
            WriteFile(path, "new");
        });
    }
};

TEST_F(KeptFilesTest, AfterASoundLoadOrNoFileEverySaveRuns)
{
    Load();
    Save();
    WriteFile(path, "good");
    Load();
    Save();
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(test::Listing(dir.path()), std::vector<std::string>{"Vigil.lst"});
}

// What a damaged file held is kept beside the new one before the first save
// replaces it, under a name no earlier copy has, readable by its owner only.
TEST_F(KeptFilesTest, ADamagedFileIsKeptAsARecoveryCopyBeforeTheFirstSave)
{
    WriteFile(dir.File("Vigil.lst.damaged"), "an older copy");
    for (const char* damaged : {"bad one", "bad two"}) {
        WriteFile(path, damaged);
        EXPECT_THROW(Load(), Error);
        Save();
        Save();
    }
    EXPECT_EQ(saves, 4);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ReadFile(dir.File("Vigil.lst.damaged")), "an older copy");
    EXPECT_EQ(ReadFile(dir.File("Vigil.lst.damaged.2")), "bad one");
    EXPECT_EQ(ReadFile(dir.File("Vigil.lst.damaged.3")), "bad two");
    struct stat status{};
    ASSERT_EQ(::stat(dir.File("Vigil.lst.damaged.2").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A directory in the file's place reads as a file that cannot be read.
TEST_F(KeptFilesTest, AFileThatCouldNotBeReadIsNeverReplacedAndToldOnce)
{
    std::filesystem::create_directory(path);
    EXPECT_THROW(Load(), IoError);
    try {
        Save();
        ADD_FAILURE() << "nothing told";
    } catch (const SaveRefused& e) {
        EXPECT_STREQ(e.what(), (path + " could not be read, so Vigil leaves it as it is and saves nothing into it").c_str());
    }
    Save();
    EXPECT_EQ(saves, 0) << "the second save is quiet and saves nothing either";

    std::filesystem::remove(path);
    Save();
    EXPECT_EQ(saves, 1) << "a file that is gone loses nothing";
}

TEST_F(KeptFilesTest, ClearLetsTheSavesReplaceTheFileAgain)
{
    WriteFile(path, "bad");
    EXPECT_THROW(Load(), Error);
    files.Clear();
    Save();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("Vigil.lst.damaged")));
}

}  // namespace
}  // namespace vigil
