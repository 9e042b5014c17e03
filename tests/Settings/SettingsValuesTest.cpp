/*
 * Covers SettingsValues on its own. LoadSettings and SaveSettings work with a file holding the
 * 27-byte record and an optional block behind it. The block holds probe all hosts, keep results
 * and the command, and a file with a command is given owner-only access. The flag setters act like
 * check boxes: only a real change notifies the listener or asks the window for a style.
 * ApplySettings pushes interval, threshold and resolve to the timer and probe in that order, and
 * stops at the first bad text.
 */
#include "Settings/SettingsValues.h"

#include "Common/Errors.h"
#include "SettingsFakes.h"
#include "TestSupport.h"

#include <sys/stat.h>

namespace vigil {
namespace {

using namespace std::string_literals;
using test::ReadFile;
using test::WriteFile;

using SettingsFile = test::SettingsFileTest;

TEST_F(SettingsFile, WithoutAFileTheInitialValuesStandAndSaveWritesThem)
{
    // No file exists, so the initial values stand and no change is announced.
    values.LoadSettings(path);
    EXPECT_EQ(test::ValuesLine(values), "3000 5 1000 -StayOnTop +AudibleAlarm -AutoSort +AlwaysResolve");
    EXPECT_EQ(watched.notices, 0);

    values.SaveSettings(path);
    EXPECT_EQ(ReadFile(path).size(), 27u);
}

TEST_F(SettingsFile, ARestartReadsWhatWasSavedCutToTheFields)
{
    values.SetAlarmTreshold("12345678");
    values.SetTries("150");
    values.SetPingInterval("250");
    values.SetAudibleAlarm(false);
    values.SetAutoSort(true);
    values.SetAlwaysResolve(false);
    values.SetStayOnTop(true);
    values.SaveSettings(path);

    test::WatchedSettings restarted;
    restarted.values.LoadSettings(path);
    // The texts come back cut to their fields. StayOnTop reads false because the record has no
    // byte for it.
    EXPECT_EQ(test::ValuesLine(restarted.values), "1234567 15 250 -StayOnTop -AudibleAlarm +AutoSort -AlwaysResolve");
    // A fresh instance loading the file does not ask its window for a style.
    EXPECT_TRUE(restarted.styles.empty());
}

TEST_F(SettingsFile, AShortFileChangesNothing)
{
    values.SetTries("9");
    values.SaveSettings(path);
    values.SetTries("7");
    // 20 bytes is less than one record.
    WriteFile(path, ReadFile(path).substr(0, 20));
    const int noticesBefore = watched.notices;
    try {
        values.LoadSettings(path);
        FAIL() << "loaded";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
    // A failed load changes no value: tries stays at the unsaved 7, not the stored 9.
    EXPECT_EQ(values.Tries(), "7");
    EXPECT_EQ(watched.notices, noticesBefore);
}

TEST_F(SettingsFile, SavingIntoAReadOnlyDirectoryKeepsTheOldFile)
{
    VIGIL_REQUIRE_ROOT();
    values.SaveSettings(path);
    const std::string old = ReadFile(path);
    values.SetTries("42");
    // The bind mount leaves the file readable but refuses any write in the directory.
    test::MountReadOnly(dir.path());
    try {
        values.SaveSettings(path);
        ADD_FAILURE() << "saved";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "File access denied");
    }
    EXPECT_EQ(ReadFile(path), old);
    test::Unmount(dir.path());
}

// Probe all hosts is kept in a block behind the record, which stays as it is.
TEST_F(SettingsFile, ProbeAllHostsOnFollowsTheRecordAndOffLeavesItAlone)
{
    values.SetTries("7");
    values.SaveSettings(path);
    const std::string recordOnly = ReadFile(path);
    // With probe all hosts off, only the record is written.
    EXPECT_EQ(recordOnly.size(), 27u);

    values.SetProbeAllHosts(true);
    values.SaveSettings(path);
    const std::string withBlock = ReadFile(path);
    EXPECT_GT(withBlock.size(), 27u);
    // Turning it on appends a block and leaves the first 27 bytes unchanged.
    EXPECT_EQ(withBlock.substr(0, 27), recordOnly);

    test::WatchedSettings restarted;
    restarted.values.LoadSettings(path);
    EXPECT_TRUE(restarted.values.ProbeAllHosts());
    EXPECT_EQ(restarted.values.Tries(), "7");

    restarted.values.SetProbeAllHosts(false);
    restarted.values.SaveSettings(path);
    // Turning it off again drops the block, leaving the exact bytes of the record alone.
    EXPECT_EQ(ReadFile(path), recordOnly);
}

TEST_F(SettingsFile, KeepingResultsIsStoredInTheBlockAndInForceOnlyOnceApplied)
{
    values.SetKeepResults(true);
    values.SaveSettings(path);
    test::WatchedSettings restarted;
    restarted.values.LoadSettings(path);
    EXPECT_TRUE(restarted.values.KeepResults());
    // A loaded value is held, but it only comes into force through ApplySettings.
    EXPECT_FALSE(restarted.values.AppliedKeepResults()) << "recording waits for Apply";
    test::RecordingTimer timer;
    test::RecordingProbe probe;
    restarted.values.SetRunOnAlarm("say 'open");
    // The open quote makes ApplySettings throw, yet keep results was already put in force.
    EXPECT_THROW(restarted.values.ApplySettings(timer, probe), Error);
    EXPECT_TRUE(restarted.values.AppliedKeepResults()) << "a command with an open quote does not hold it back";
    restarted.values.SetKeepResults(false);
    // A change without Apply leaves the applied value as it was.
    EXPECT_TRUE(restarted.values.AppliedKeepResults());
}

// The command is kept in the block as UTF-8; a file that holds one is for
// its owner alone, whatever the mode of the file it replaces or the umask,
// and one without keeps the old mode.
TEST_F(SettingsFile, TheCommandFollowsTheRecordAndItsFileIsTheOwnersAlone)
{
    // Holds a non-ASCII letter and a double-quoted variable, so both quoting and UTF-8 must
    // survive the round trip.
    const std::string command = "notify-send 'Vigil: Zürich' \"$VIGIL_ADDRESS\"";
    WriteFile(path, "");
    // The old file allows everyone and the umask removes nothing, so the 0600 below comes from the
    // save itself.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const mode_t umask = ::umask(0);
    values.SetRunOnAlarm(command);
    values.SaveSettings(path);
    struct stat saved{};
    ASSERT_EQ(::stat(path.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 07777, 0600u);

    test::WatchedSettings restarted;
    restarted.values.LoadSettings(path);
    EXPECT_EQ(restarted.values.RunOnAlarm(), command);

    // A file without a command should keep whatever mode the file already has.
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    restarted.values.SetRunOnAlarm("");
    restarted.values.SaveSettings(path);
    ::umask(umask);
    ASSERT_EQ(::stat(path.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 07777, 0664u);
    // With the command cleared and probe all hosts off, no block is written.
    EXPECT_EQ(ReadFile(path).size(), 27u);
}

// What follows the record: a file of old holds none, other bytes are
// ignored, and a damaged block is told once the record's values are read.
struct TailCase {
    // Name of the case.
    const char* name;
    // Builds what follows the record from the block just saved.
    std::string (*tail)(const std::string& block);
    // Whether loading must throw ExtraSettingsDamaged.
    bool damaged;
};

class FileTail : public test::SettingsFileTest, public testing::WithParamInterface<TailCase> {};

TEST_P(FileTail, LeavesTheRecordReadAndProbeAllHostsOff)
{
    values.SetTries("7");
    // Probe all hosts on makes the save write a block that each case can change.
    values.SetProbeAllHosts(true);
    values.SaveSettings(path);
    const std::string saved = ReadFile(path);
    WriteFile(path, saved.substr(0, 27) + GetParam().tail(saved.substr(27)));
    test::WatchedSettings restarted;
    // Set on beforehand, so the check below shows that loading turns it off.
    restarted.values.SetProbeAllHosts(true);
    bool told = false;
    try {
        restarted.values.LoadSettings(path);
    } catch (const ExtraSettingsDamaged& e) {
        told = true;
        EXPECT_STREQ(e.what(), "The extra settings in Vigil.cfg are damaged; their defaults apply.");
    }
    EXPECT_EQ(told, GetParam().damaged);
    // The record's values are in force even when the block is reported damaged.
    EXPECT_EQ(restarted.values.Tries(), "7");
    EXPECT_FALSE(restarted.values.ProbeAllHosts());
}

// The second tail has no block magic and is ignored. The others flip the lowest bit of the block's
// last byte, add one byte, or cut two, and each counts as damaged.
INSTANTIATE_TEST_SUITE_P(Tails, FileTail, testing::Values(
    TailCase{"OldFileOfTheRecordAlone", [](const std::string&) { return std::string(); }, false},
    TailCase{"BytesWithoutTheMagic", [](const std::string&) { return std::string("\x07\x07\x07"); }, false},
    TailCase{"WrongCrc", [](const std::string& b) { return b.substr(0, b.size() - 1) + char(b.back() ^ 1); }, true},
    TailCase{"WrongLength", [](const std::string& b) { return b + '\0'; }, true},
    TailCase{"Truncated", [](const std::string& b) { return b.substr(0, b.size() - 2); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Flags act like check boxes: only a change runs the click handler, and
// the monitor window is asked for a style only when its style changes.
struct FlagCase {
    const char* name;
    // The flag changes made on the values.
    void (*change)(SettingsValues&);
    // The styles the window must be asked for, in order.
    std::vector<bool> styles;
};

class FlagHandlers : public testing::TestWithParam<FlagCase> {};

TEST_P(FlagHandlers, AskTheWindowOnlyForANewStyle)
{
    // A fresh instance, so every case starts from the initial flags.
    test::WatchedSettings watched;
    GetParam().change(watched.values);
    EXPECT_EQ(watched.styles, GetParam().styles);
}

// Setting StayOnTop to its own state, changing AudibleAlarm while the window keeps its style, or
// changing the other flags asks for nothing.
INSTANTIATE_TEST_SUITE_P(Changes, FlagHandlers, testing::Values(
    FlagCase{"StayOnTopOn", [](SettingsValues& v) { v.SetStayOnTop(true); }, {true}},
    FlagCase{"StayOnTopOnAndOff", [](SettingsValues& v) { v.SetStayOnTop(true); v.SetStayOnTop(false); },
             {true, false}},
    FlagCase{"StayOnTopToItsOwnState", [](SettingsValues& v) { v.SetStayOnTop(false); }, {}},
    FlagCase{"AudibleAlarmKeepsTheNormalStyle", [](SettingsValues& v) { v.SetAudibleAlarm(false); }, {}},
    FlagCase{"AudibleAlarmKeepsTheWindowOnTop",
             [](SettingsValues& v) { v.SetStayOnTop(true); v.SetAudibleAlarm(false); v.SetAudibleAlarm(true); },
             {true}},
    FlagCase{"OtherFlagsAskNothing", [](SettingsValues& v) { v.SetAutoSort(true); v.SetAlwaysResolve(false); },
             {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlagHandler, AudibleAlarmRunsTheStayOnTopHandler)
{
    // StayOnTop set before the window gave its hook: the window is still normal.
    SettingsValues values;
    // The hook is not set yet, so no style is asked for.
    values.SetStayOnTop(true);
    std::vector<bool> styles;
    values.SetStayOnTopHook([&](bool stayOnTop) { styles.push_back(stayOnTop); });
    // AudibleAlarm is already on, so this is no change and runs no handler.
    values.SetAudibleAlarm(true);
    EXPECT_TRUE(styles.empty());
    values.SetAudibleAlarm(false);
    // The change runs the stay-on-top handler; the window is still normal while StayOnTop is on,
    // so it is asked once for true.
    EXPECT_EQ(styles, std::vector<bool>{true});
}

TEST_F(SettingsFile, LoadingSetsFlagsLikeCheckBoxes)
{
    values.SetStayOnTop(true);
    watched.styles.clear();
    values.SaveSettings(path);
    const int noticesBefore = watched.notices;
    values.LoadSettings(path);
    // Loading the values already held raises no notice.
    EXPECT_EQ(watched.notices, noticesBefore) << "the same values announced as changes";

    // This record differs from the saved one only in the audible alarm and autosort bytes.
    WriteFile(path, "\x04" "3000\0\0\0" "\0\0\0\0\0\0\0" "\x04" "1000\0" "\x00\x01\x01" "\x01" "5\0"s);
    values.LoadSettings(path);
    EXPECT_FALSE(values.AudibleAlarm());
    EXPECT_TRUE(values.AutoSort());
    // One notice for each of the two flags that changed.
    EXPECT_EQ(watched.notices, noticesBefore + 2);
    EXPECT_TRUE(watched.styles.empty()) << "the window is on top already";
}

struct ApplyCase {
    const char* name;
    const char* interval;
    const char* threshold;
    std::vector<int> intervals;
    std::vector<int> timeOuts;
    std::vector<bool> resolves;
    const char* error;
};

class Apply : public testing::TestWithParam<ApplyCase> {};

// The interval goes to the timer first, then the threshold to the probe's timeout, then the
// resolve flag. A bad text stops there, and nothing after it is pushed.
TEST_P(Apply, PushesInOrderAndStopsAtTheFirstBadText)
{
    const ApplyCase& c = GetParam();
    SettingsValues values;
    values.SetPingInterval(c.interval);
    values.SetAlarmTreshold(c.threshold);
    values.SetAlwaysResolve(false);
    test::RecordingTimer timer;
    test::RecordingProbe probe;
    try {
        values.ApplySettings(timer, probe);
        EXPECT_EQ(c.error, nullptr) << "applied";
    } catch (const Error& e) {
        ASSERT_NE(c.error, nullptr) << e.what();
        EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_EQ(timer.intervals, c.intervals);
    EXPECT_EQ(probe.timeOuts, c.timeOuts);
    EXPECT_EQ(probe.resolves, c.resolves);
}

// Zero and negative numbers go on as they are. "$10" is hexadecimal 16 and "$0BB8" is 3000. A
// trailing space or an empty text is refused.
INSTANTIATE_TEST_SUITE_P(Texts, Apply, testing::Values(
    ApplyCase{"Initial", "1000", "3000", {1000}, {3000}, {false}, nullptr},
    ApplyCase{"ZeroIntervalGoesToTheTimer", "0", "3000", {0}, {3000}, {false}, nullptr},
    ApplyCase{"NegativeNumbersGoOnUnchanged", "-5", "-1", {-5}, {-1}, {false}, nullptr},
    ApplyCase{"IntervalBelowTheArrowRange", "5", "3000", {5}, {3000}, {false}, nullptr},
    ApplyCase{"HexTexts", "$10", "$0BB8", {16}, {3000}, {false}, nullptr},
    ApplyCase{"BadThresholdLeavesTheIntervalInForce", "1000", "abc", {1000}, {}, {},
              "'abc' is not a valid integer value"},
    ApplyCase{"BadIntervalPushesNothing", "1000 ", "3000", {}, {}, {},
              "'1000 ' is not a valid integer value"},
    ApplyCase{"EmptyThreshold", "1000", "", {1000}, {}, {}, "'' is not a valid integer value"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil
