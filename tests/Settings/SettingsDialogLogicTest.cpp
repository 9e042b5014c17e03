#include "Settings/SettingsDialogLogic.h"

#include "Common/Errors.h"
#include "SettingsFakes.h"
#include "TestSupport.h"

namespace vigil {
namespace {

using test::ReadFile;

class SettingsDialog : public test::SettingsFileTest {
protected:
    test::RecordingTimer timer;
    test::RecordingProbe probe;
    SettingsDialogLogic dialog{values, timer, probe, path};

    void ExpectError(void (SettingsDialogLogic::*step)(), const char* text)
    {
        try {
            (dialog.*step)();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
};

TEST_F(SettingsDialog, OkAppliesThenStoresAndShowingBringsTheStoredValuesBack)
{
    values.SetPingInterval("500");
    dialog.Ok();
    EXPECT_EQ(timer.intervals, std::vector<int>{500});
    EXPECT_EQ(ReadFile(path).size(), 27u);

    values.SetPingInterval("900");
    values.SetAutoSort(true);
    dialog.Apply();
    EXPECT_EQ(timer.intervals, (std::vector<int>{500, 900}));
    dialog.Reload();
    EXPECT_EQ(values.PingInterval(), "500");
    EXPECT_FALSE(values.AutoSort());
}

// The command's words come into force as the numbers do: by Apply or OK,
// after them, and an open quote stops OK before the file is written.
TEST_F(SettingsDialog, TheCommandIsSplitWhenAppliedAndAnOpenQuoteSavesNothing)
{
    values.SetRunOnAlarm("mail -s 'host down' ops");
    EXPECT_TRUE(values.AppliedRunOnAlarm().empty());
    dialog.Apply();
    EXPECT_EQ(values.AppliedRunOnAlarm(), (std::vector<std::string>{"mail", "-s", "host down", "ops"}));

    values.SetRunOnAlarm("mail 'host down");
    values.SetPingInterval("700");
    ExpectError(&SettingsDialogLogic::Ok, "The command has a single quote that is not closed.");
    EXPECT_EQ(timer.intervals.back(), 700);
    EXPECT_EQ(values.AppliedRunOnAlarm().size(), 4u) << "the words applied before stay in force";
    EXPECT_TRUE(test::Listing(dir.path()).empty());
}

TEST_F(SettingsDialog, ShowingWithoutAFileKeepsTheValuesLeftInIt)
{
    values.SetTries("8");
    dialog.Reload();
    EXPECT_EQ(values.Tries(), "8");
}

TEST_F(SettingsDialog, DefaultResetsAllButAudibleAlarmAndLeavesTheWindowOnTopAtOnce)
{
    values.SetAlarmTreshold("10");
    values.SetTries("");
    values.SetPingInterval("abc");
    values.SetAutoSort(true);
    values.SetAlwaysResolve(false);
    values.SetAudibleAlarm(false);
    values.SetStayOnTop(true);
    values.SetProbeAllHosts(true);
    values.SetRunOnAlarm("notify-send alarm");
    values.SetKeepResults(true);

    dialog.RestoreDefaults();

    EXPECT_FALSE(values.ProbeAllHosts());
    EXPECT_FALSE(values.KeepResults());
    EXPECT_EQ(values.RunOnAlarm(), "");

    EXPECT_EQ(watched.styles, (std::vector<bool>{true, false}));
    EXPECT_EQ(test::ValuesLine(values), "3000 5 1000 -StayOnTop -AudibleAlarm -AutoSort +AlwaysResolve");
    EXPECT_TRUE(timer.intervals.empty()) << "Default applied";
    EXPECT_TRUE(test::Listing(dir.path()).empty()) << "Default saved";
}

TEST_F(SettingsDialog, OkWithABadTextSavesNothing)
{
    dialog.Ok();
    const std::string stored = ReadFile(path);
    values.SetTries("9");
    values.SetAlarmTreshold("abc");
    ExpectError(&SettingsDialogLogic::Ok, "'abc' is not a valid integer value");
    EXPECT_EQ(ReadFile(path), stored);
    EXPECT_EQ(timer.intervals, (std::vector<int>{1000, 1000}));
    EXPECT_EQ(probe.timeOuts, std::vector<int>{3000});
}

TEST_F(SettingsDialog, OkOnAFullDiskKeepsTheAppliedValuesInForceAndTheOldFile)
{
    VIGIL_REQUIRE_ROOT();
    dialog.Ok();
    const std::string stored = ReadFile(path);
    test::MountSmallTmpfs(dir.path(), 4096);
    test::WriteFile(path, stored);
    values.SetAlarmTreshold("1500");
    ExpectError(&SettingsDialogLogic::Ok, "Disk full");
    EXPECT_EQ(probe.timeOuts, (std::vector<int>{3000, 1500}));
    EXPECT_EQ(ReadFile(path), stored);
    test::Unmount(dir.path());
}

}  // namespace
}  // namespace vigil
