/*
 * Checks the host list file: 500 fixed records of seven length-prefixed fields, followed by a
 * trailer holding texts too long for their fields. Record builds the expected bytes of one record,
 * and LoadStringGrid and SaveStringGrid are run against hand-made files to show how texts are cut,
 * kept whole in the trailer, read from older Windows-1252 files, and how damaged or short input is
 * handled. A helper script that writes and counts host lists is checked against the same layout.
 */
#include "MainForm/HostListFile.h"

#include "Common/Errors.h"
#include "Common/Utf8Text.h"
#include "MainForm/LongTextTrailer.h"
#include "MainForm/MonitorTable.h"
#include "TestSupport.h"

namespace vigil {
namespace {

using T = MonitorTable;
using HostList::RecordSize;
using HostList::RecordsSize;

// One record as the file holds it: each text behind its length byte.
std::string Record(const std::array<std::string, 7>& texts)
{
    // Each field's first byte is the text length, so the texts can hold 7, 20, 15, 30, 30, 50 and
    // 7 bytes; in column order Time, Date, Address, Location, Description, Comment, Tries, 166
    // bytes in all.
    const std::size_t sizes[] = {8, 21, 16, 31, 31, 51, 8};
    std::string record;
    for (int col = 0; col < 7; ++col) {
        std::string field(sizes[col], '\0');
        // The length byte is written as given, so a test that needs a text longer than its field
        // sets its bytes by hand.
        field[0] = static_cast<char>(texts[col].size());
        field.replace(1, texts[col].size(), texts[col]);
        record += field;
    }
    return record;
}

std::string EmptyRecords(std::size_t count)
{
    return std::string(count * RecordSize, '\0');
}

class HostListFile : public testing::Test {
protected:
    test::TempDir dir;
    std::string path = dir.File("Vigil.lst");
    MonitorTable table;

    // A file shorter than its records makes the load throw IoError with this text; the callers
    // check which rows were filled before the throw.
    void LoadExpectingEndOfFile()
    {
        try {
            LoadStringGrid(table, path);
            FAIL() << "loaded";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), "Read beyond end of file");
        }
    }
};

TEST_F(HostListFile, EmptyTableIs500EmptyRecords)
{
    // Even an empty table saves all 500 records, with no trailer.
    SaveStringGrid(table, path);
    EXPECT_EQ(test::ReadFile(path), EmptyRecords(500));
}

TEST_F(HostListFile, RecordsHoldTheColumnsInOrderAndRecord500StaysEmpty)
{
    table.WriteCaptions();
    const std::array<std::string, 7> row1{"12", "12/15/26 10:00:00", "10.0.0.1", "hall", "switch", "", "0"};
    for (int col = 0; col < 7; ++col) {
        table.SetText(col, 1, row1[col]);
        // Row 499 is the last table row and becomes record 499; record 500 stays all zeros
        // whatever the table holds.
        table.SetText(col, 499, "x");
    }
    SaveStringGrid(table, path);
    const std::string bytes = test::ReadFile(path);
    ASSERT_EQ(bytes.size(), RecordsSize);
    EXPECT_EQ(bytes.substr(0, RecordSize), Record(row1));
    EXPECT_EQ(bytes.substr(498 * RecordSize, RecordSize), Record({"x", "x", "x", "x", "x", "x", "x"}));
    EXPECT_EQ(bytes.substr(499 * RecordSize), EmptyRecords(1));
}

TEST_F(HostListFile, RoundTripKeepsLongTextsWholeBehindThePlainRecords)
{
    const std::string name = "gateway.branch-office.example";
    const std::string tcpTarget = "[fd00:0:0:18::2]:65535";  // a TCP port of an IPv6 host
    const std::string comment(80, 'c');
    table.SetText(T::AddressCol, 3, name);
    table.SetText(T::AddressCol, 4, tcpTarget);
    table.SetText(T::CommentCol, 3, comment);
    // "> 12345678" is 10 bytes, so its 7-byte field keeps "> 12345", while the address keeps 15
    // bytes and the comment 50.
    table.SetText(T::TimeCol, 3, "> 12345678");
    SaveStringGrid(table, path);

    const std::string bytes = test::ReadFile(path);
    ASSERT_GT(bytes.size(), RecordsSize);
    EXPECT_EQ(bytes.substr(2 * RecordSize, RecordSize),
              Record({"> 12345", "", name.substr(0, 15), "", "", comment.substr(0, 50), ""}));

    MonitorTable loaded;
    LoadStringGrid(loaded, path);
    EXPECT_EQ(loaded.Text(T::AddressCol, 3), name);
    EXPECT_EQ(loaded.Text(T::AddressCol, 4), tcpTarget);
    EXPECT_EQ(loaded.Text(T::CommentCol, 3), comment);
    EXPECT_EQ(loaded.Text(T::TimeCol, 3), "> 12345678");
    // The time starting with ">" marks the host red on load.
    EXPECT_EQ(loaded.Tag(T::AddressCol, 3), T::Red);
}

// A text longer than its field, the bytes the field keeps, and the column.
struct CutCase {
    const char* name;
    int col;
    std::string text;
    std::size_t kept;
};

class CutBeforeACharacter : public HostListFile, public testing::WithParamInterface<CutCase> {};

TEST_P(CutBeforeACharacter, FieldEndsBeforeAWholeCharacterAndTheTrailerKeepsTheText)
{
    // The field keeps the longest prefix that ends on a whole character, and the load takes the
    // whole text back from the trailer.
    const auto& [name, col, text, kept] = GetParam();
    table.SetText(col, 2, text);
    SaveStringGrid(table, path);

    const std::string bytes = test::ReadFile(path);
    std::array<std::string, 7> fields;
    fields[static_cast<std::size_t>(col)] = text.substr(0, kept);
    EXPECT_EQ(bytes.substr(RecordSize, RecordSize), Record(fields));
    EXPECT_TRUE(Utf8::IsValid(text.substr(0, kept)));
    MonitorTable loaded;
    LoadStringGrid(loaded, path);
    EXPECT_EQ(loaded.Text(col, 2), text);
}

// "ю" is 2 bytes, "東" and "年" 3, the emoji 4.
INSTANTIATE_TEST_SUITE_P(Texts, CutBeforeACharacter, testing::Values(
    CutCase{"CyrillicAddress", T::AddressCol, "ab\xd1\x8e\xd1\x8e\xd1\x8e\xd1\x8e\xd1\x8e\xd1\x8e\xd1\x8e", 14},
    CutCase{"CjkAddress", T::AddressCol, "abcdefghijklmn\xe6\x9d\xb1", 14},
    CutCase{"CjkAddressOneByteShort", T::AddressCol, "abcdefghijklm\xe6\x9d\xb1\xe6\x9d\xb1", 13},
    CutCase{"EmojiComment", T::CommentCol, std::string(47, 'c') + "\xf0\x9f\x96\xa5", 47},
    CutCase{"JapaneseDate", T::DateCol, "\xe5\xb9\xb4\xe5\xb9\xb4\xe5\xb9\xb4\xe5\xb9\xb4\xe5\xb9\xb4\xe5\xb9\xb4\xe5\xb9\xb4", 18}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostListFile, Windows1252FieldsOfAnOldFileReadAsTheirLetters)
{
    // "Zürich Hauptbahnhof, Stellwerk Süd" (34 bytes) cut to 30, whole in
    // the trailer, both in Windows-1252; "Café €" in a record alone.
    const std::string location = "Z\xfcrich Hauptbahnhof, Stellwerk S\xfc" "d";
    // Record 1 is written by hand with the single-byte letters; the trailer is added with
    // EncodeTrailer so its framing matches what the program writes.
    std::string bytes = EmptyRecords(500);
    bytes.replace(0, RecordSize, Record({"", "", "10.0.0.1", location.substr(0, 30), "Caf\xe9 \x80", "", "0"}));
    bytes += EncodeTrailer({{1, T::LocationCol, location}});
    test::WriteFile(path, bytes);
    LoadStringGrid(table, path);
    EXPECT_EQ(table.Text(T::LocationCol, 1), "Z\xc3\xbcrich Hauptbahnhof, Stellwerk S\xc3\xbc" "d");
    EXPECT_EQ(table.Text(T::DescriptionCol, 1), "Caf\xc3\xa9 \xe2\x82\xac");

    // The save writes the letters as UTF-8, and loading that save gives the same texts again.
    SaveStringGrid(table, path);
    MonitorTable again;
    LoadStringGrid(again, path);
    EXPECT_EQ(again.Text(T::LocationCol, 1), table.Text(T::LocationCol, 1)) << "saved back as UTF-8";
    EXPECT_EQ(again.Text(T::DescriptionCol, 1), table.Text(T::DescriptionCol, 1));
}

// A file the program itself would write, read and saved again without change, must match byte for
// byte, with and without a trailer.
TEST_F(HostListFile, AFileWithoutPausesIsWrittenBackByteForByte)
{
    // Records alone, and records with a trailer of long texts.
    std::string plain = EmptyRecords(500);
    plain.replace(0, RecordSize, Record({"12", "12/15/26 10:00:00", "10.0.0.1", "hall", "", "", "0"}));
    plain.replace(RecordSize, RecordSize, Record({"> 3000", "12/15/26 10:00:01", "sw1", "", "core", "x", "3"}));
    std::string trailed = plain;
    trailed.replace(2 * RecordSize, RecordSize, Record({"", "", "gateway.branch-", "", "", "", "0"}));
    trailed += EncodeTrailer({{3, T::AddressCol, "gateway.branch-office.example"}});
    for (const std::string& bytes : {plain, trailed}) {
        test::WriteFile(path, bytes);
        MonitorTable loaded;
        LoadStringGrid(loaded, path);
        SaveStringGrid(loaded, path);
        EXPECT_EQ(test::ReadFile(path), bytes);
    }
}

TEST_F(HostListFile, DamagedTrailerLoadsTheCutTexts)
{
    table.SetText(T::AddressCol, 1, "gateway.branch-office.example");
    SaveStringGrid(table, path);
    std::string bytes = test::ReadFile(path);
    // One bit is flipped at the first trailer byte, the last byte, and 15 bytes in; each time the
    // load falls back to the 15 bytes the record holds.
    for (std::size_t at : {RecordsSize, bytes.size() - 1, RecordsSize + 15}) {
        std::string damaged = bytes;
        damaged[at] ^= 0x01;
        test::WriteFile(path, damaged);
        MonitorTable loaded;
        LoadStringGrid(loaded, path);
        EXPECT_EQ(loaded.Text(T::AddressCol, 1), "gateway.branch-") << "damage at " << at;
    }
    // An extra byte after a whole trailer also makes it be passed over.
    test::WriteFile(path, bytes + "x");
    MonitorTable loaded;
    LoadStringGrid(loaded, path);
    EXPECT_EQ(loaded.Text(T::AddressCol, 1), "gateway.branch-") << "a tail behind the trailer";
}

// The record's "router.example" is not the cut form of the trailer's text, so the record is kept;
// the entries for row 700 and column 9 match nothing in the table and are passed over.
TEST_F(HostListFile, RecordEditedElsewhereWinsOverTheTrailer)
{
    std::string bytes = EmptyRecords(500);
    bytes.replace(0, RecordSize, Record({"", "", "router.example", "", "", "", "0"}));
    bytes += EncodeTrailer({{1, T::AddressCol, "gateway.branch-office.example"},
                            {700, 2, "ignored: no such row"}, {1, 9, "ignored: no such column"}});
    test::WriteFile(path, bytes);
    LoadStringGrid(table, path);
    EXPECT_EQ(table.Text(T::AddressCol, 1), "router.example");
}

TEST_F(HostListFile, ReaderIgnoresBytesBehindTextsAndClampsLengths)
{
    // Time's field is bytes 0–7 and Date's 8–28, so byte 29 is the address length and bytes 30–44
    // its text; byte 45 is the location's length byte.
    std::string record = Record({"7", "", "10.0.0.1", "", "", "", "0"});
    record[2] = 'Z';                               // behind "7" in the time field
    record[29] = static_cast<char>(255);           // address length beyond its 15
    record.replace(30, 15, "ABCDEFGHIJKLMNO");
    record[45] = 0;                                // the location after it stays empty
    std::string bytes = EmptyRecords(500);
    bytes.replace(0, RecordSize, record);
    // Record 500 would mark its host red and fill an address, but it is not loaded, neither at row
    // 500 nor wrapped into row 0.
    bytes.replace(499 * RecordSize, RecordSize, Record({"> 1", "x", "ignored", "", "", "", ""}));
    test::WriteFile(path, bytes);
    LoadStringGrid(table, path);
    EXPECT_EQ(table.Text(T::TimeCol, 1), "7");
    EXPECT_EQ(table.Text(T::AddressCol, 1), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(table.Text(T::LocationCol, 1), "");
    EXPECT_EQ(table.Tag(T::AddressCol, 1), T::Black);
    EXPECT_EQ(table.Text(T::AddressCol, 0), "");
}

TEST_F(HostListFile, FailedMarkAnywhereInTheTimeTurnsTheAddressRed)
{
    std::string bytes = EmptyRecords(500);
    // "x>" holds the mark after its first byte and still turns the address red.
    bytes.replace(0, RecordSize, Record({"x>", "", "a", "", "", "", ""}));
    bytes.replace(RecordSize, RecordSize, Record({"12", "", "b", "", "", "", ""}));
    test::WriteFile(path, bytes);
    table.SetTag(T::AddressCol, 2, T::Red);
    LoadStringGrid(table, path);
    EXPECT_EQ(table.Tag(T::AddressCol, 1), T::Red);
    EXPECT_EQ(table.Tag(T::AddressCol, 2), T::Red) << "a number leaves the tag as it was";
}

// Record 500 and the extra record 501 are not loaded into any row; the first record still reaches
// row 1.
TEST_F(HostListFile, MoreThan500RecordsLoadTheFirst499)
{
    std::string bytes = EmptyRecords(501);
    bytes.replace(0, RecordSize, Record({"", "", "first", "", "", "", ""}));
    bytes.replace(500 * RecordSize, RecordSize, Record({"", "", "extra", "", "", "", ""}));
    test::WriteFile(path, bytes);
    LoadStringGrid(table, path);
    EXPECT_EQ(table.Text(T::AddressCol, 1), "first");
}

TEST_F(HostListFile, ShortFileLoadsTheWholeRecordsThenReportsTheEnd)
{
    table.SetText(T::AddressCol, 499, "kept");
    table.SetText(T::AddressCol, 3, "kept too");
    // 499 whole records fill rows 1–499, and the missing 500th record raises the end-of-file error
    // only afterwards.
    std::string bytes = EmptyRecords(499);
    bytes.replace(498 * RecordSize, RecordSize, Record({"", "", "row499", "", "", "", ""}));
    test::WriteFile(path, bytes);
    LoadExpectingEndOfFile();
    EXPECT_EQ(table.Text(T::AddressCol, 499), "row499");

    MonitorTable cut;
    // The table is reset from a fresh one so row 499's text from the first case does not carry
    // over.
    table = cut;
    table.SetText(T::AddressCol, 3, "kept");
    // Two whole records and one byte short of a third: rows 1 and 2 load, and row 3 keeps its text
    // because the partial record is never applied.
    bytes = Record({"", "", "one", "", "", "", ""}) + Record({"", "", "two", "", "", "", ""}) +
            std::string(RecordSize - 1, '\0');
    test::WriteFile(path, bytes);
    LoadExpectingEndOfFile();
    EXPECT_EQ(table.Text(T::AddressCol, 2), "two");
    EXPECT_EQ(table.Text(T::AddressCol, 3), "kept");
}

// The scripts that start the program write and read host lists with a
// layout of their own; it must agree with the program's.
std::string RunScript(const std::string& arguments, const std::string& input = "")
{
    // The input goes through printf, so "\t" and "\n" in it arrive as tab and newline; the test
    // passes them escaped.
    const std::string command = "printf '" + input + "' | " VIGIL_SOURCE_DIR "/tests/net/vigil-files " + arguments;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    return output;
}

TEST_F(HostListFile, ScriptsShareTheRecordLayout)
{
    // Each input line is tab-separated: address, location, description, comment; longer texts are
    // cut to their fields by the script.
    RunScript("list " + path, "10.0.0.1\\tRack 1\\tCore switch\\tchecked\\n"
                              "a-name-longer-than-fifteen\\t" + std::string(40, 'L') + "\\n");
    LoadStringGrid(table, path);
    EXPECT_EQ(table.Text(T::AddressCol, 1), "10.0.0.1");
    EXPECT_EQ(table.Text(T::LocationCol, 1), "Rack 1");
    EXPECT_EQ(table.Text(T::DescriptionCol, 1), "Core switch");
    EXPECT_EQ(table.Text(T::CommentCol, 1), "checked");
    EXPECT_EQ(table.Text(T::TriesCol, 1), "0");
    EXPECT_EQ(table.Text(T::AddressCol, 2), "a-name-longer-t") << "cut to its field";
    EXPECT_EQ(table.Text(T::LocationCol, 2), std::string(30, 'L'));
    EXPECT_EQ(table.Text(T::AddressCol, 3), "");

    for (int row : {1, 7, 499}) table.SetText(T::DateCol, row, "12/15/26 10:00:00");
    SaveStringGrid(table, path);
    // "probed" counts the records that carry a date: rows 1, 7 and 499 here.
    EXPECT_EQ(RunScript("probed " + path), "3\n");
}

// A missing file is not an error and leaves the table's texts as they were.
TEST_F(HostListFile, MissingFileChangesNothing)
{
    table.SetText(T::AddressCol, 1, "stays");
    LoadStringGrid(table, path);
    EXPECT_EQ(table.Text(T::AddressCol, 1), "stays");
}

}  // namespace
}  // namespace vigil
