/*
 * Drives SettingsDialogLogic through Ok, Apply, Reload and RestoreDefaults. Its values and
 * settings file path come from SettingsFileTest, and a recording timer and probe show what was put
 * in force and in what order. The checks cover three things: Apply changes what is in force
 * without storing, Ok applies and then writes, and Reload reads the file back. A bad text, an open
 * quote or a refused address stops Ok after the earlier settings are applied and before any file
 * is written. Bytes the program cannot read are written back unchanged behind a new record.
 */
#include "Settings/SettingsDialogLogic.h"

#include "Common/ByteFields.h"
#include "Common/Errors.h"
#include "Settings/SettingsRecord.h"
#include "SettingsFakes.h"
#include "TestSupport.h"

namespace vigil {
namespace {

using test::ReadFile;
using namespace std::string_literals;

// Members start in declaration order, so the base's values and path, then the timer and probe, all
// exist before the dialog is bound to them.
class SettingsDialog : public test::SettingsFileTest {
protected:
    test::RecordingTimer timer;
    test::RecordingProbe probe;
    SettingsDialogLogic dialog{values, timer, probe, path};

    // Runs one dialog step through a member pointer and requires an Error with exactly this text.
    // A step that throws nothing is marked as a failure without ending the test.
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
    // 27 bytes is the record alone; no extra settings are set, so no block follows it.
    EXPECT_EQ(ReadFile(path).size(), 27u);

    values.SetPingInterval("900");
    values.SetAutoSort(true);
    dialog.Apply();
    EXPECT_EQ(timer.intervals, (std::vector<int>{500, 900}));
    // Reload reads the stored record, so the applied but unsaved 900 and AutoSort are dropped
    // again.
    dialog.Reload();
    EXPECT_EQ(values.PingInterval(), "500");
    EXPECT_FALSE(values.AutoSort());
}

// OK rewrites the record and keeps what this program cannot read: a field
// of an unknown id, or a whole block of a higher version, whose settings
// are not applied.
TEST_F(SettingsDialog, OkKeepsTheBlockThisProgramCannotReadByteForByte)
{
    std::string unknownId = "VIGILCFG\x01" "\x02\x00" "\x01\x00" "\x01\x00" "\x01" "\x63\x00" "\x02\x00" "hi"s;
    // The checksum of each block is put into it, so that Reload takes the block as whole rather
    // than damaged.
    PutNumber(unknownId, Crc32(unknownId), 4);
    std::string versionTwo = "VIGILCFG\x02" "\x01\x00" "\x01\x00" "\x01\x00" "\x01" "\x02\x00" "\x03\x00" "run"s;
    PutNumber(versionTwo, Crc32(versionTwo), 4);
    const std::string record = SettingsRecord::Encode({"3000", "1000", true, false, true, "5"});
    // Each block is paired with whether its settings come into force. The unknown-id block still
    // turns on probe all hosts, while the higher-version block is only kept.
    for (const auto& [block, applied] : {std::pair{unknownId, true}, std::pair{versionTwo, false}}) {
        SCOPED_TRACE(block.substr(8, 1) == "\x01" ? "unknown id" : "version 2");
        test::WriteFile(path, record + block);
        dialog.Reload();
        EXPECT_EQ(values.ProbeAllHosts(), applied);
        EXPECT_EQ(values.NewerBlockKept(), !applied);
        // With nothing changed, Ok writes back exactly the bytes that were read.
        dialog.Ok();
        EXPECT_EQ(ReadFile(path), record + block);

        values.SetPingInterval("500");
        dialog.Ok();
        EXPECT_EQ(ReadFile(path), SettingsRecord::Encode({"3000", "500", true, false, true, "5"}) + block)
            << "a new record before the same block";
        // Puts the interval back to the record's 1000 before the next block.
        values.SetPingInterval("1000");
    }
}

// The command's words come into force as the numbers do: by Apply or OK,
// after them, and an open quote stops OK before the file is written.
TEST_F(SettingsDialog, TheCommandIsSplitWhenAppliedAndAnOpenQuoteSavesNothing)
{
    values.SetRunOnAlarm("mail -s 'host down' ops");
    // Setting the text alone splits nothing; the applied words stay empty until Apply or OK.
    EXPECT_TRUE(values.AppliedRunOnAlarm().words.empty());
    dialog.Apply();
    // A single-quoted part stays one word, without its quotes.
    EXPECT_EQ(values.AppliedRunOnAlarm().words, (std::vector<std::string>{"mail", "-s", "host down", "ops"}));

    values.SetRunOnAlarm("mail 'host down");
    values.SetPingInterval("700");
    ExpectError(&SettingsDialogLogic::Ok, "The command has a single quote that is not closed.");
    // The interval was already pushed to the timer before the command was refused.
    EXPECT_EQ(timer.intervals.back(), 700);
    EXPECT_EQ(values.AppliedRunOnAlarm().words.size(), 4u) << "the words applied before stay in force";
    // An empty directory means neither the settings file nor anything half-written was left.
    EXPECT_TRUE(test::Listing(dir.path()).empty());
}

// The metrics address is checked as a number is: a text that names no
// address and port is refused with the other settings in force, and OK
// then writes nothing. Its server moves only when the text is good.
TEST_F(SettingsDialog, AMetricsAddressIsCheckedAtApplyAndOkAndHandedToItsServer)
{
    std::vector<std::string> placed;
    // Records every address handed to the metrics server, with "off" when none is given.
    values.SetMetricsHook([&placed](const std::optional<ListenAddress>& address) {
        placed.push_back(address ? address->text : "off");
    });
    values.SetMetricsAddress("127.0.0.1:9100");
    dialog.Apply();
    values.SetMetricsAddress("127.0.0.1");
    values.SetPingInterval("700");
    // A text without a port is refused, yet the interval 700 is already in force.
    ExpectError(&SettingsDialogLogic::Ok, "'127.0.0.1' is not a valid address and port");
    EXPECT_EQ(timer.intervals.back(), 700);
    EXPECT_TRUE(test::Listing(dir.path()).empty());
    values.SetMetricsAddress("");
    dialog.Ok();
    // Only the good address and "off" reached the hook; the refused text never moved the server.
    EXPECT_EQ(placed, (std::vector<std::string>{"127.0.0.1:9100", "off"}));

    values.SetMetricsAddress("localhost:9100");
    dialog.RestoreDefaults();
    EXPECT_EQ(values.MetricsAddress(), "");
}

// No file exists at path, so Reload leaves the values as they are.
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

    // True comes from SetStayOnTop above and false from RestoreDefaults, which asks the window for
    // its normal style at once.
    EXPECT_EQ(watched.styles, (std::vector<bool>{true, false}));
    // All seven values are back at their defaults, except AudibleAlarm, which keeps the false set
    // above.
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
    // The first 1000 is from the first Ok and the second from the failing one, which pushes the
    // interval before it reaches the bad threshold. The probe therefore gets only the first
    // timeout.
    EXPECT_EQ(timer.intervals, (std::vector<int>{1000, 1000}));
    EXPECT_EQ(probe.timeOuts, std::vector<int>{3000});
}

TEST_F(SettingsDialog, OkOnAFullDiskKeepsTheAppliedValuesInForceAndTheOldFile)
{
    VIGIL_REQUIRE_ROOT();
    dialog.Ok();
    const std::string stored = ReadFile(path);
    // The mount hides the file already in the directory, so the stored bytes are written again
    // onto the small tmpfs.
    test::MountSmallTmpfs(dir.path(), 4096);
    test::WriteFile(path, stored);
    values.SetAlarmTreshold("1500");
    ExpectError(&SettingsDialogLogic::Ok, "Disk full");
    // Threshold 1500 was applied before the write failed, and it stays in force.
    EXPECT_EQ(probe.timeOuts, (std::vector<int>{3000, 1500}));
    EXPECT_EQ(ReadFile(path), stored);
    test::Unmount(dir.path());
}

}  // namespace
}  // namespace vigil
