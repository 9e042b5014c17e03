/*
 * Checks how EventCommand turns a host event into a started program, and how the judgment of a
 * settings file reaches it. Run takes an AppliedCommand (the words plus an optional refusal) and
 * the event. It returns an Outcome whose kind says whether the command started, was dropped,
 * refused or failed, with a pidfd to watch and a message that is empty while the same trouble
 * repeats. A started command stays counted in Running until the caller sees its pidfd become
 * readable and calls Ended; without a pidfd, ReapUnwatched collects it instead.
 * ReadJudgedFileIfExists and EventEnvironment are checked on their own.
 */
#include "MainForm/EventCommand.h"

#include "Common/SafeSave.h"
#include "Settings/SettingsFakes.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigil {
namespace {

using test::ErrorOutputTo;
using test::ReadFile;
using test::Redirected;
using test::TempDir;
using test::WriteFile;
using Outcome = EventCommand::Outcome;

// The event most tests pass to Run; its address, reason, location, description, comment and time
// become the VIGIL_ variables the started program sees, as the expected environment further down
// shows.
const HostEvent Alarm{HostEvent::Alarm, "10.0.0.9", "No response from", "hall", "switch", "rack 2",
                      "12/15/26 10:00:00"};

// Text the user typed: it runs wherever it is.
AppliedCommand Typed(std::vector<std::string> words) { return {std::move(words), std::nullopt}; }

// A pidfd becomes readable once its process has ended, so poll returns 1 then; a timeout (0) or an
// error (-1) both give false.
bool EndsWithin(int pidfd, int milliseconds)
{
    pollfd watched{pidfd, POLLIN, 0};
    return ::poll(&watched, 1, milliseconds) == 1;
}

// One file mode to try, whether the file is handed to another user first, and the text expected
// after the path, or none.
struct ModeCase {
    const char* name;
    mode_t mode;
    bool otherOwner;
    const char* refusal;  // nullptr: the file passes
};

class SettingsFileRule : public testing::TestWithParam<ModeCase> {};

// The bytes come back whatever the verdict, and only notOwn carries the refusal; the caller
// decides what to do with it.
TEST_P(SettingsFileRule, OnlyTheUsersOwnFileThatNoOneElseMayWritePasses)
{
    const ModeCase& c = GetParam();
    if (c.otherOwner && ::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    const std::string path = dir.File("Vigil.cfg");
    WriteFile(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (c.otherOwner) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    const auto read = ReadJudgedFileIfExists(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->bytes, "x");
    const auto& why = read->notOwn;
    if (!c.refusal) {
        EXPECT_EQ(why, std::nullopt);
    } else {
        EXPECT_EQ(why, path + c.refusal);
    }
}

// Only write access for others matters: 0644 passes although anyone may read it, while 0664
// (group) and 0646 (others) are refused with the same text.
INSTANTIATE_TEST_SUITE_P(Modes, SettingsFileRule, testing::Values(
    ModeCase{"OwnerOnly", 0600, false, nullptr},
    ModeCase{"ReadableByAll", 0644, false, nullptr},
    ModeCase{"GroupWritable", 0664, false, " may be written by others than its owner"},
    ModeCase{"OthersWritable", 0646, false, " may be written by others than its owner"},
    ModeCase{"AnotherUsers", 0600, true, " belongs to another user"}),
    [](const auto& info) { return std::string(info.param.name); });

// A link to a 0600 file of the user's own is followed for its bytes but still refused; a path that
// does not exist gives no result at all.
TEST(SettingsFileRuleLink, ALinkIsReadThroughButNeverPasses)
{
    TempDir dir;
    const std::string own = dir.File("own");
    WriteFile(own, "x");
    ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
    const std::string path = dir.File("Vigil.cfg");
    std::filesystem::create_symlink(own, path);
    const auto read = ReadJudgedFileIfExists(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->bytes, "x");
    EXPECT_EQ(read->notOwn, path + " is a symbolic link");
    EXPECT_EQ(ReadJudgedFileIfExists(dir.File("missing")), std::nullopt);
}

// Inherited entries of the event's exact names (VIGIL_ADDRESS, VIGIL_TIME) are dropped and the
// event's own appended in a fixed order after the rest; VIGIL_ADDRESSES only shares a prefix, so
// it stays, like PATH.
TEST(EventEnvironment, TheEventReplacesInheritedVariablesOfItsNames)
{
    const char* inherited[] = {"PATH=/bin", "VIGIL_ADDRESS=old", "VIGIL_ADDRESSES=kept", "VIGIL_TIME=old", nullptr};
    HostEvent recovery = Alarm;
    recovery.kind = HostEvent::Recovery;
    recovery.reason = RecoveryReason;
    EXPECT_EQ(EventEnvironment(recovery, inherited),
              (std::vector<std::string>{"PATH=/bin", "VIGIL_ADDRESSES=kept", "VIGIL_EVENT=recovery",
                                        "VIGIL_ADDRESS=10.0.0.9", "VIGIL_REASON=Answering again",
                                        "VIGIL_LOCATION=hall", "VIGIL_DESCRIPTION=switch", "VIGIL_COMMENT=rack 2",
                                        "VIGIL_TIME=12/15/26 10:00:00"}));
}

// Each test gets its own directory for stop files and markers, and a fresh EventCommand whose
// running count starts at zero.
class EventCommandTest : public testing::Test {
protected:
    TempDir dir;
    EventCommand command;

    // The stop file's path goes in as $0 of the shell, so each n waits on a file of its own and
    // Stop(n) ends just that one.
    AppliedCommand Waiting(int n)
    {
        // Runs until its stop file appears.
        return Typed({"sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.02; done", dir.File("stop" + std::to_string(n))});
    }
    void Stop(int n) { WriteFile(dir.File("stop" + std::to_string(n)), ""); }
};

TEST_F(EventCommandTest, NoWordsRunNothing)
{
    EXPECT_EQ(command.Run({}, Alarm).kind, Outcome::NoCommand);
}

// The test keeps the pipe's write end open until the child has ended, so a child that read this
// stdin would block in cat and miss the 5-second wait; "input-ended" after cat shows its input was
// empty, and "out:" in the log shows standard output went to the error file.
TEST_F(EventCommandTest, InputIsEmptyAndOutputGoesToStandardError)
{
    // This program's input is a pipe that never ends, its error output a file.
    const std::string log = dir.File("stderr");
    int endless[2];
    ASSERT_EQ(::pipe(endless), 0);
    Outcome outcome;
    {
        const ErrorOutputTo errors(log);
        const Redirected input(STDIN_FILENO, endless[0]);
        outcome = command.Run(Typed({"sh", "-c", "echo out:$VIGIL_EVENT; echo err >&2; cat; echo input-ended"}), Alarm);
    }
    ::close(endless[0]);
    // The write end is closed only after the wait, whatever its result, so the pipe cannot end
    // early and hide an inherited input.
    ASSERT_EQ(outcome.kind, Outcome::Started);
    const bool ended = EndsWithin(outcome.pidfd, 5000);
    ::close(endless[1]);
    ASSERT_TRUE(ended);
    command.Ended(outcome.pidfd);
    EXPECT_EQ(ReadFile(log), "out:alarm\nerr\ninput-ended\n");
    EXPECT_EQ(command.Running(), 0u);
}

// Sixteen waiting commands fill the limit; the seventeenth gets Dropped with a message naming the
// count, the event kind and the address.
TEST_F(EventCommandTest, BeyondSixteenRunningAnEventIsDroppedUntilOneEnds)
{
    std::vector<int> pidfds;
    for (int i = 0; i < 16; ++i) {
        const Outcome started = command.Run(Waiting(i), Alarm);
        ASSERT_EQ(started.kind, Outcome::Started);
        pidfds.push_back(started.pidfd);
    }
    const Outcome dropped = command.Run(Waiting(16), Alarm);
    EXPECT_EQ(dropped.kind, Outcome::Dropped);
    EXPECT_EQ(dropped.message, "Vigil: 16 commands still running; the alarm of 10.0.0.9 runs none");

    Stop(3);
    ASSERT_TRUE(EndsWithin(pidfds[3], 5000));
    // The process has ended and its pidfd is readable, yet the slot frees only when Ended is
    // called.
    EXPECT_EQ(command.Run(Waiting(16), Alarm).kind, Outcome::Dropped) << "counted out by Ended, not by its end alone";
    command.Ended(pidfds[3]);
    const Outcome next = command.Run(Waiting(16), Alarm);
    EXPECT_EQ(next.kind, Outcome::Started);
    pidfds[3] = next.pidfd;

    // Stop file 16 is written too because the command started in slot 3 waits on it; every pidfd
    // is then awaited and handed to Ended so the count returns to zero.
    for (int i = 0; i <= 16; ++i) Stop(i);
    for (int pidfd : pidfds) {
        EXPECT_TRUE(EndsWithin(pidfd, 5000));
        command.Ended(pidfd);
    }
    EXPECT_EQ(command.Running(), 0u);
}

// A second failure of the same kind gives an empty message; a start in between makes the next
// failure report again.
TEST_F(EventCommandTest, AProgramThatCannotStartIsToldOnceUntilOneStarts)
{
    const AppliedCommand missing = Typed({"vigil-no-such-program", "x"});
    const Outcome first = command.Run(missing, Alarm);
    EXPECT_EQ(first.kind, Outcome::Failed);
    EXPECT_EQ(first.message, "The command to run on alarm cannot be started: vigil-no-such-program: "
                             "No such file or directory");
    EXPECT_EQ(command.Run(missing, Alarm).message, "");
    const Outcome started = command.Run(Typed({"true"}), Alarm);
    ASSERT_EQ(started.kind, Outcome::Started);
    EXPECT_NE(command.Run(missing, Alarm).message, "");
    ASSERT_TRUE(EndsWithin(started.pidfd, 5000));
    command.Ended(started.pidfd);
}

// A refusal starts nothing (the marker never appears) and is reported once; after a command that
// passes, the same refusal is reported again.
TEST_F(EventCommandTest, ACommandWithARefusalRunsNothingAndIsToldOnceUntilOnePasses)
{
    const std::string marker = dir.File("ran");
    const AppliedCommand refused{{"touch", marker}, "Vigil.cfg may be written by others than its owner"};
    const Outcome first = command.Run(refused, Alarm);
    EXPECT_EQ(first.kind, Outcome::Refused);
    EXPECT_EQ(first.message, "The command to run on alarm is not run: Vigil.cfg may be written by others than its owner");
    EXPECT_EQ(command.Run(refused, Alarm).message, "");
    EXPECT_FALSE(std::filesystem::exists(marker));

    const Outcome started = command.Run(Typed({"touch", marker}), Alarm);
    ASSERT_EQ(started.kind, Outcome::Started);
    ASSERT_TRUE(EndsWithin(started.pidfd, 5000));
    command.Ended(started.pidfd);
    EXPECT_TRUE(std::filesystem::exists(marker));
    const Outcome again = command.Run(refused, Alarm);
    EXPECT_EQ(again.kind, Outcome::Refused);
    EXPECT_NE(again.message, "") << "told again once a command had passed";
}

// The verdict on a settings file is taken from what was read: a name
// swapped afterwards, even for a link to a file of the user's own, runs
// nothing, and text typed into the box runs.
TEST_F(EventCommandTest, TheVerdictComesWithTheTextReadAndNotFromThePathLater)
{
    // The file is saved, then made group-writable before it is loaded, so the refusal is taken at
    // load time and stays with the loaded text.
    const std::string cfg = dir.File("Vigil.cfg");
    const std::string marker = dir.File("ran");
    SettingsValues planted;
    planted.SetRunOnAlarm("touch " + marker);
    planted.SaveSettings(cfg);
    ASSERT_EQ(::chmod(cfg.c_str(), 0664), 0);
    SettingsValues settings;
    settings.LoadSettings(cfg);
    test::RecordingTimer timer;
    test::RecordingProbe probe;
    settings.ApplySettings(timer, probe);

    // The settings path is then swapped for a link to a 0600 file of the user's own, and later
    // removed; neither change clears the verdict taken when the text was read.
    const std::string own = dir.File("Vigil.lst");
    WriteFile(own, "hosts");
    ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
    ASSERT_EQ(::unlink(cfg.c_str()), 0);
    std::filesystem::create_symlink(own, cfg);
    EXPECT_EQ(command.Run(settings.AppliedRunOnAlarm(), Alarm).kind, Outcome::Refused);
    ASSERT_EQ(::unlink(cfg.c_str()), 0);
    EXPECT_EQ(command.Run(settings.AppliedRunOnAlarm(), Alarm).kind, Outcome::Refused) << "nor when it is gone";
    EXPECT_FALSE(std::filesystem::exists(marker));

    // The doubled space makes the text differ from the one read from the file, so once applied it
    // counts as typed and starts.
    settings.SetRunOnAlarm("touch  " + marker);
    settings.ApplySettings(timer, probe);
    const Outcome typed = command.Run(settings.AppliedRunOnAlarm(), Alarm);
    ASSERT_EQ(typed.kind, Outcome::Started);
    ASSERT_TRUE(EndsWithin(typed.pidfd, 5000));
    command.Ended(typed.pidfd);
    EXPECT_TRUE(std::filesystem::exists(marker));
}

// Field 5 of /proc/<pid>/stat is the process group id; the shell writes its own pid beside it into
// the file named by $0.
TEST_F(EventCommandTest, EachCommandLeadsAProcessGroupOfItsOwn)
{
    const std::string seen = dir.File("seen");
    // Its process id and its process group's, from /proc.
    const Outcome started = command.Run(
        Typed({"sh", "-c", "echo $$ $(cut -d' ' -f5 /proc/$$/stat) > \"$0\"", seen}), Alarm);
    ASSERT_EQ(started.kind, Outcome::Started);
    ASSERT_TRUE(EndsWithin(started.pidfd, 5000));
    command.Ended(started.pidfd);
    std::istringstream line(ReadFile(seen));
    pid_t pid = 0, group = 0;
    line >> pid >> group;
    EXPECT_GT(pid, 0);
    // Equal ids mean the command leads its own group, and differing from the test's group shows it
    // was moved out of it.
    EXPECT_EQ(group, pid);
    EXPECT_NE(group, ::getpgrp());
}

// Without a process descriptor the start does not wait for the command's
// end (the test's command ends only after Run returned) and its end is
// reaped later, without waiting.
TEST_F(EventCommandTest, WithoutAProcessDescriptorNothingWaitsForTheCommand)
{
    // Replaces the PidfdOpen hook with one that always fails with EMFILE and puts the saved
    // function back when the scope ends, so later tests get pidfds again.
    struct NoPidfd {
        int (*saved)(pid_t) = EventCommand::PidfdOpen();
        NoPidfd()
        {
            EventCommand::PidfdOpen() = [](pid_t) {
                errno = EMFILE;
                return -1;
            };
        }
        ~NoPidfd() { EventCommand::PidfdOpen() = saved; }
    } noPidfd;
    const Outcome started = command.Run(Waiting(0), Alarm);
    EXPECT_EQ(started.kind, Outcome::Started);
    // No pidfd is handed back, yet the command is counted in Running and must be reaped by
    // ReapUnwatched.
    EXPECT_EQ(started.pidfd, -1);
    EXPECT_EQ(command.Running(), 1u);
    EXPECT_TRUE(command.ReapUnwatched()) << "still running";
    Stop(0);
    // ReapUnwatched returns true while an unwatched command still runs; this polls for up to 500 ×
    // 10 ms, 5 seconds, after the stop file is written.
    for (int i = 0; i < 500 && command.ReapUnwatched(); ++i) ::usleep(10000);
    EXPECT_EQ(command.Running(), 0u);
}

}  // namespace
}  // namespace vigil
