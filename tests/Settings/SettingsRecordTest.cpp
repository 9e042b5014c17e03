/*
 * Checks how SettingsRecord lays out and reads the fixed 27-byte record. Encode writes each text
 * as a length byte followed by its bytes, cut to the field's capacity at a whole UTF-8 character
 * and padded with zeros. Decode reads only the first record. It ignores reserved bytes and bytes
 * behind a text, takes any non-zero flag byte as on, reads old single-byte texts as Windows-1252,
 * and throws IoError when fewer than 27 bytes are given.
 */
#include "Settings/SettingsRecord.h"

#include "Common/Errors.h"

#include <gtest/gtest.h>

namespace vigil {
namespace {

using namespace std::string_literals;

// The order is threshold, interval, audible alarm, autosort, always resolve, tries; the values are
// the program's initial ones.
const StoredSettings Initial{"3000", "1000", true, false, true, "5"};

TEST(SettingsRecord, InitialValuesAreLaidOutByteForByte)
{
    // 8 + 7 + 6 + 3 + 3 bytes add up to the 27 of SettingsRecord::Size.
    const std::string expected =
        "\x04" "3000\0\0\0"s    // threshold, capacity 7
        "\0\0\0\0\0\0\0"s       // reserved
        "\x04" "1000\0"s        // interval, capacity 5
        "\x01\x00\x01"s         // audible alarm, autosort, resolve
        "\x01" "5\0"s;          // tries, capacity 2
    EXPECT_EQ(SettingsRecord::Encode(Initial), expected);
}

// The settings to encode, a pointer to the text under test, its field's offset, the bytes expected
// there (length byte first) and the text Decode gives back.
struct CutCase {
    const char* name;
    StoredSettings settings;
    std::string StoredSettings::*text;
    std::size_t offset;
    std::string field;
    std::string readBack;
};

class TextsAreCut : public testing::TestWithParam<CutCase> {};

TEST_P(TextsAreCut, ToTheirCapacityAndComeBackCut)
{
    const CutCase& c = GetParam();
    const std::string record = SettingsRecord::Encode(c.settings);
    // However long a text is, the record keeps its fixed size.
    ASSERT_EQ(record.size(), SettingsRecord::Size);
    EXPECT_EQ(record.substr(c.offset, c.field.size()), c.field);
    EXPECT_EQ(SettingsRecord::Decode(record).*c.text, c.readBack);
}

// "150" in the two-byte tries field is stored with length 2 as "15". An eight-digit threshold
// keeps seven, and a six-character interval keeps five. The two last cases cut at a character
// boundary: "1" plus a two-byte character needs 3 bytes, so only "1" fits in 2. Four two-byte
// characters need 8 bytes, so 7 hold three of them, length 6.
INSTANTIATE_TEST_SUITE_P(Fields, TextsAreCut, testing::Values(
    CutCase{"Tries150", {"3000", "1000", true, false, true, "150"},
            &StoredSettings::tries, 24, "\x02" "15", "15"},
    CutCase{"Tries5000", {"3000", "1000", true, false, true, "5000"},
            &StoredSettings::tries, 24, "\x02" "50", "50"},
    CutCase{"EightDigitThreshold", {"12345678", "1000", true, false, true, "5"},
            &StoredSettings::alarmTreshold, 0, "\x07" "1234567", "1234567"},
    CutCase{"SixCharacterInterval", {"3000", "100000", true, false, true, "5"},
            &StoredSettings::pingInterval, 15, "\x05" "10000", "10000"},
    // Cut before a whole UTF-8 character: "١٠٠٠" (Arabic-Indic 1000) is 8 bytes.
    CutCase{"TriesCutBeforeACharacter", {"3000", "1000", true, false, true, "1\xd9\xa0"},
            &StoredSettings::tries, 24, "\x01" "1\0"s, "1"},
    CutCase{"ThresholdOfTwoByteDigits", {"\xd9\xa1\xd9\xa0\xd9\xa0\xd9\xa0", "1000", true, false, true, "5"},
            &StoredSettings::alarmTreshold, 0, "\x06" "\xd9\xa1\xd9\xa0\xd9\xa0\0"s, "\xd9\xa1\xd9\xa0\xd9\xa0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsRecord, AWindows1252TextIsReadAsItsLetters)
{
    std::string record = SettingsRecord::Encode(Initial);
    // Length 2, then one digit and one byte above 0x7F, as a file of single-byte text holds it.
    record.replace(0, 3, "\x02" "5\xa7");  // "5§" as an old file holds it
    // The single byte comes back as its two-byte UTF-8 form.
    EXPECT_EQ(SettingsRecord::Decode(record).alarmTreshold, "5\xc2\xa7");
}

TEST(SettingsRecord, AnyNonZeroFlagByteIsOnAndIsWrittenBackAsOne)
{
    std::string record = SettingsRecord::Encode(Initial);
    // Bytes 21 to 23 are the three flags.
    record[21] = 2;
    record[22] = '\xff';
    record[23] = 0;
    const StoredSettings read = SettingsRecord::Decode(record);
    EXPECT_TRUE(read.audibleAlarm);
    EXPECT_TRUE(read.autoSort);
    EXPECT_FALSE(read.alwaysResolve);
    EXPECT_EQ(SettingsRecord::Encode(read).substr(21, 3), "\x01\x01\x00"s);
}

struct FlagCase {
    const char* name;
    std::size_t offset;
    bool StoredSettings::*flag;
};

class FlagByte : public testing::TestWithParam<FlagCase> {};

TEST_P(FlagByte, IsOnForEveryNonZeroValueAndOffOnlyForZero)
{
    const FlagCase& c = GetParam();
    // 0x80 and 0xFF are negative where char is signed, and they too must count as on.
    for (const int value : {0, 1, 2, 0x7F, 0x80, 0xFF}) {
        std::string record = SettingsRecord::Encode(Initial);
        record[c.offset] = static_cast<char>(value);
        const StoredSettings read = SettingsRecord::Decode(record);
        EXPECT_EQ(read.*c.flag, value != 0) << "byte value " << value;
        // Encode normalises every on flag to 1.
        EXPECT_EQ(SettingsRecord::Encode(read)[c.offset], value != 0 ? '\x01' : '\x00') << "byte value " << value;
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, FlagByte, testing::Values(
    FlagCase{"AudibleAlarm", 21, &StoredSettings::audibleAlarm},
    FlagCase{"AutoSort", 22, &StoredSettings::autoSort},
    FlagCase{"AlwaysResolve", 23, &StoredSettings::alwaysResolve}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsRecord, ReservedBytesAndBytesBehindTextsAreIgnored)
{
    std::string record = SettingsRecord::Encode(Initial);
    // Bytes 8 to 14 are the reserved field, and byte 5 lies behind the four digits of "3000".
    record.replace(8, 7, "garbage");
    record[5] = 'x';   // behind "3000"
    record[26] = 'y';  // behind "5"
    EXPECT_EQ(SettingsRecord::Decode(record), Initial);
}

TEST(SettingsRecord, LengthByteBeyondTheFieldStaysInsideIt)
{
    std::string record = SettingsRecord::Encode(Initial);
    // A length of 200 is far beyond the tries field's capacity of 2, yet Decode reads no further
    // than the field.
    record[24] = '\xc8';
    record[25] = '4';
    record[26] = '2';
    EXPECT_EQ(SettingsRecord::Decode(record).tries, "42");
}

TEST(SettingsRecord, OnlyTheFirstRecordCountsAndLessThanOneIsAnError)
{
    const std::string record = SettingsRecord::Encode(Initial);
    // Bytes after the first 27 are not read.
    EXPECT_EQ(SettingsRecord::Decode(record + "\x07\x07\x07"), Initial);
    // An empty input, a cut one and one a single byte short all fail the same way.
    for (std::size_t size : {0u, 20u, 26u}) {
        try {
            SettingsRecord::Decode(record.substr(0, size));
            ADD_FAILURE() << size << " bytes decoded";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), "Read beyond end of file") << size;
        }
    }
}

}  // namespace
}  // namespace vigil
