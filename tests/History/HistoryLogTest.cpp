/*
 * Tests the history log's text model: appending lines, splitting the text into lines, loading and
 * saving the history file with every line end turned into CRLF and each line's characters
 * converted on its own, trimming to the newest 500 lines, and clearing after a question. A
 * RecordingView attached as listener records what the log announces: each appended piece and each
 * whole-text replacement. Several tests attach the listener only after SetText, so that only the
 * step under test is recorded. File tests work in a temporary directory, and the disk-error tests
 * mount a read-only or tiny filesystem over it, which needs root.
 */
#include "History/HistoryLog.h"

#include "Common/Errors.h"
#include "TestSupport.h"

namespace vigil {
namespace {

using namespace std::string_literals;
using test::ReadFile;
using test::WriteFile;

// Records what a view is told.
struct RecordingView : HistoryListener {
    // Each piece of text passed to TextAppended, in order.
    std::vector<std::string> appended;
    // How many times the whole text was replaced.
    int replaced = 0;
    void TextAppended(std::string_view added) override { appended.emplace_back(added); }
    void TextReplaced() override { ++replaced; }
};

// Builds "line N\r\n" for each N from first to last inclusive, so every line ends with CRLF; first
// greater than last gives an empty string.
std::string NumberedLines(int first, int last)
{
    std::string text;
    for (int n = first; n <= last; ++n) text += "line " + std::to_string(n) + "\r\n";
    return text;
}

struct AddCase {
    const char* name;
    std::string before;
    std::string added;
    std::string after;
};

// Each case starts from a different text and adds the same line, "new".
class AddLine : public testing::TestWithParam<AddCase> {};

TEST_P(AddLine, GoesAfterTheLastLine)
{
    HistoryLog log;
    RecordingView view;
    log.SetText(GetParam().before);
    // Attached after SetText, so only the append made by AddLine is recorded.
    log.SetListener(&view);
    log.AddLine("new");
    EXPECT_EQ(log.Text(), GetParam().after);
    // The listener gets exactly one piece, the part added to the text, which equals after minus
    // before in every case.
    EXPECT_EQ(view.appended, std::vector<std::string>{GetParam().added});
}

// After a text with no final line end, the line end goes before the new line and none follows it:
// "old\r\nremark" plus "new" gives the piece "\r\nnew". After a final line end, the new line comes
// with its own CRLF.
INSTANTIATE_TEST_SUITE_P(Texts, AddLine, testing::Values(
    AddCase{"Empty", "", "new\r\n", "new\r\n"},
    AddCase{"EndsWithALineEnd", "old\r\n", "new\r\n", "old\r\nnew\r\n"},
    AddCase{"TypedLineWithoutEnd", "old\r\nremark", "\r\nnew", "old\r\nremark\r\nnew"},
    AddCase{"BlankLineAtTheEnd", "old\r\n\r\n", "new\r\n", "old\r\n\r\nnew\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A final CRLF ends a line rather than starting an empty one: "a\r\n\r\n" is two lines, "a" and
// "", while "a\r\n\r\nb" is three.
TEST(HistoryLines, AFinalLineEndBeginsNoLine)
{
    HistoryLog log;
    EXPECT_TRUE(log.Lines().empty());
    log.SetText("a\r\n\r\nb");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"a", "", "b"}));
    log.SetText("a\r\n\r\n");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(log.LineCount(), 2u);
}

// A text before and after the step under test.
struct TextCase {
    const char* name;
    std::string before;
    std::string after;
};

class LoadHistory : public testing::TestWithParam<TextCase> {};

// The text read from the file must equal the expected text, and saving must write back those same
// bytes.
TEST_P(LoadHistory, TurnsEveryKindOfLineEndIntoCrLfReadsTheTextAndSavesItSo)
{
    test::TempDir dir;
    const std::string path = dir.File("Vigil.his");
    WriteFile(path, GetParam().before);
    HistoryLog log;
    log.LoadHistory(path);
    EXPECT_EQ(log.Text(), GetParam().after);
    log.SaveHistory(path);
    EXPECT_EQ(ReadFile(path), GetParam().after);
}

// A CR directly followed by LF is one line end. A lone CR or a lone LF is one line end each, so
// "\r\r\n" and "\n\r" both count as two. NUL bytes inside a line are kept.
INSTANTIATE_TEST_SUITE_P(Files, LoadHistory, testing::Values(
    TextCase{"CrLf", "a\r\nb\r\n", "a\r\nb\r\n"},
    TextCase{"LfOnly", "a\nb\n\nc", "a\r\nb\r\n\r\nc"},
    TextCase{"CrOnly", "a\rb\r", "a\r\nb\r\n"},
    TextCase{"CrBeforeCrLf", "a\r\r\nb", "a\r\n\r\nb"},
    TextCase{"LfCrIsTwoLineEnds", "a\n\rb", "a\r\n\r\nb"},
    TextCase{"NulBytesStay", "a\0b\n"s, "a\0b\r\n"s},
    // Each line on its own: valid UTF-8 stays, anything else is Windows-1252.
    TextCase{"Utf8Stays", "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 caf\xc3\xa9 \xf0\x9f\x9b\xb0\n",
             "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 caf\xc3\xa9 \xf0\x9f\x9b\xb0\r\n"},
    TextCase{"Windows1252LinesBecomeTheirLetters", "caf\xe9 \x80 5\xff\r\nna\xefve\r\n",
             "caf\xc3\xa9 \xe2\x82\xac 5\xc3\xbf\r\nna\xc3\xafve\r\n"},
    TextCase{"MixedLinesEachReadOnItsOwn", "caf\xc3\xa9\ncaf\xe9\n", "caf\xc3\xa9\r\ncaf\xc3\xa9\r\n"},
    TextCase{"CutCharacterIsWindows1252", "\xe6\x97\n", "\xc3\xa6\xe2\x80\x94\r\n"},
    TextCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// SetText turns a lone LF into CRLF but does not call TextReplaced, since the text came from the
// view itself.
TEST(HistoryView, TextFromTheViewGetsCrLfLineEndsAndIsNotAnnouncedBack)
{
    HistoryLog log;
    RecordingView view;
    log.SetListener(&view);
    log.SetText("typed\nremark");
    EXPECT_EQ(log.Text(), "typed\r\nremark");
    EXPECT_EQ(view.replaced, 0);
}

class HistoryFile : public testing::Test {
protected:
    test::TempDir dir;
    std::string path = dir.File("Vigil.his");
    HistoryLog log;
    RecordingView view;

    // Attached before every test body, so the counts cover every step of each test.
    void SetUp() override { log.SetListener(&view); }

    // Fails the test if SaveHistory returns normally. Otherwise the message of the thrown Error
    // must equal text exactly.
    void ExpectSaveError(const std::string& text)
    {
        try {
            log.SaveHistory(path);
            ADD_FAILURE() << "saved";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
};

// The line added between save and load shows that loading an empty file still replaces the text,
// and announces it once.
TEST_F(HistoryFile, AnEmptyLogIsAnEmptyFileAndLoadsEmpty)
{
    log.SaveHistory(path);
    EXPECT_EQ(ReadFile(path), "");
    log.AddLine("x");
    log.LoadHistory(path);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(view.replaced, 1);
}

// A path with no file behind it leaves the text as it was and sends no replacement.
TEST_F(HistoryFile, AMissingFileChangesNothing)
{
    log.AddLine("kept");
    log.LoadHistory(path);
    EXPECT_EQ(log.Text(), "kept\r\n");
    EXPECT_EQ(view.replaced, 0);
}

TEST_F(HistoryFile, AFileThatCannotBeReadLeavesTheLog)
{
    log.AddLine("kept");
    // A directory at the file's path makes opening it fail.
    std::filesystem::create_directory(path);
    try {
        log.LoadHistory(path);
        ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), "Cannot open file " + path);
    }
    EXPECT_EQ(log.Text(), "kept\r\n");
}

TEST_F(HistoryFile, AReadOnlyDirectoryCannotTakeTheFile)
{
    VIGIL_REQUIRE_ROOT();
    WriteFile(path, "old\r\n");
    test::MountReadOnly(dir.path());
    log.AddLine("new");
    // Creating the file fails and the earlier file keeps its content.
    ExpectSaveError("Cannot create file " + path);
    EXPECT_EQ(ReadFile(path), "old\r\n");
    test::Unmount(dir.path());
}

TEST_F(HistoryFile, AFullDiskIsAStreamWriteErrorAndKeepsTheOldFile)
{
    VIGIL_REQUIRE_ROOT();
    // A 16 KiB filesystem; 5000 numbered lines of 8 to 11 bytes each, about 53 KB, cannot fit on
    // it.
    test::MountSmallTmpfs(dir.path(), 16 * 1024);
    WriteFile(path, "old\r\n");
    log.SetText(NumberedLines(1, 5000));
    ExpectSaveError("Stream write error");
    EXPECT_EQ(ReadFile(path), "old\r\n");
    // After the failed save, only the old file is left in the directory.
    EXPECT_EQ(test::Listing(dir.path()), std::vector<std::string>{"Vigil.his"});
    test::Unmount(dir.path());
}

class ShowingTheWindow : public testing::TestWithParam<TextCase> {};

TEST_P(ShowingTheWindow, KeepsTheNewest500Lines)
{
    HistoryLog log;
    log.SetText(GetParam().before);
    log.TrimToShownLines();
    EXPECT_EQ(log.Text(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Logs, ShowingTheWindow, testing::Values(
    TextCase{"Empty", "", ""},
    TextCase{"Exactly500", NumberedLines(1, 500), NumberedLines(1, 500)},
    TextCase{"Line501", NumberedLines(1, 501), NumberedLines(2, 501)},
    TextCase{"Line501WithoutLineEnd", NumberedLines(1, 500) + "typed", NumberedLines(2, 500) + "typed"},
    TextCase{"Line501Blank", NumberedLines(1, 500) + "\r\n", NumberedLines(1, 500) + "\r\n"},
    TextCase{"BlankLine501ThenMore", NumberedLines(1, 500) + "\r\nlate\r\n", NumberedLines(1, 500) + "\r\nlate\r\n"},
    TextCase{"Long", NumberedLines(1, 1234), NumberedLines(735, 1234)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowingTheWindow, AnAlarmThatOpensTheWindowOnALongLogStaysInIt)
{
    HistoryLog log;
    RecordingView view;
    log.SetText(NumberedLines(1, 500));
    log.SetListener(&view);
    log.AddLine("10:00:00 No response from 10.0.0.1");
    log.TrimToShownLines();
    EXPECT_EQ(log.LineCount(), 500u);
    EXPECT_EQ(log.Lines().front(), "line 2");
    EXPECT_EQ(log.Lines().back(), "10:00:00 No response from 10.0.0.1");
    EXPECT_EQ(view.replaced, 1);
}

TEST(ClearButton, AsksAndEmptiesOnlyOnYes)
{
    // Runs once for each answer, each time with a fresh log.
    for (bool yes : {false, true}) {
        HistoryLog log;
        log.AddLine("entry");
        std::string asked;
        // The callback records the question it was shown and returns the answer for this pass.
        log.AskAndClear([&](const std::string& question) { asked = question; return yes; });
        EXPECT_EQ(asked, "Clear History?");
        EXPECT_EQ(log.Text(), yes ? "" : "entry\r\n");
    }
}

}  // namespace
}  // namespace vigil
