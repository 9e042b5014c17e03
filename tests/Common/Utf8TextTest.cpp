/*
 * Checks Utf8::FromFile and Utf8::CutLength. FromFile keeps a field that is valid UTF-8 and
 * otherwise reads every byte of it as Windows-1252. CutLength gives the longest prefix that fits a
 * byte count without ending inside a character.
 */
#include "Common/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace vigil {
namespace {

using namespace std::string_literals;

// bytes is the field as stored in the file; text is the UTF-8 that FromFile must return for it.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::string text;
};

class ReadFromFile : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFromFile, KeepsValidUtf8AndReadsAnythingElseAsWindows1252)
{
    EXPECT_EQ(Utf8::FromFile(GetParam().bytes), GetParam().text);
    // Whatever the input, the result must itself be valid UTF-8.
    EXPECT_TRUE(Utf8::IsValid(Utf8::FromFile(GetParam().bytes)));
}

// Validity is judged on the whole field: in OneBadByteMakesTheWholeField1252 the trailing \xe9
// makes the valid é before it read as two 1252 letters as well. Overlong forms, surrogates, code
// points beyond U+10FFFF and a cut final character all count as invalid. Bytes that 1252 leaves
// undefined become the C1 control with the same number.
INSTANTIATE_TEST_SUITE_P(Texts, ReadFromFile, testing::Values(
    ReadCase{"Ascii", "10.0.0.1 hall", "10.0.0.1 hall"},
    ReadCase{"Cyrillic", "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0", "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0"},
    ReadCase{"CjkAndEmoji", "\xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x96\xa5", "\xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x96\xa5"},
    ReadCase{"AcuteAndEuro", "caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},
    ReadCase{"EveryHighRowOf1252", "\x82\x8a\x9f\xa0\xff", "\xe2\x80\x9a\xc5\xa0\xc5\xb8\xc2\xa0\xc3\xbf"},
    ReadCase{"UndefinedBytesAreControls", "\x81\x9d", "\xc2\x81\xc2\x9d"},
    ReadCase{"OneBadByteMakesTheWholeField1252", "\xc3\xa9\xe9", "\xc3\x83\xc2\xa9\xc3\xa9"},
    ReadCase{"Overlong", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
    ReadCase{"Surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
    ReadCase{"BeyondUnicode", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac"},
    ReadCase{"CutCharacter", "ab\xe6\x9d", "ab\xc3\xa6\xc2\x9d"},
    ReadCase{"NulStays", "a\0b"s, "a\0b"s},
    ReadCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// size is the byte limit handed to CutLength, and length is the prefix length expected.
struct CutCase {
    const char* name;
    std::string text;
    std::size_t size;
    std::size_t length;
};

class CutToBytes : public testing::TestWithParam<CutCase> {};

// In FourByteCharacterThreeIn, a limit of 5 reaches three bytes into the emoji that starts at byte
// 2, so the cut falls at 2. StrayContinuationsAreCutAsBytes shows that lone continuation bytes
// count as one-byte units and are cut right at the limit.
TEST_P(CutToBytes, EndsBeforeAWholeCharacterNeverInsideOne)
{
    EXPECT_EQ(Utf8::CutLength(GetParam().text, GetParam().size), GetParam().length);
}

// "Москва" is 12 bytes, "東京" 6, the emoji 4.
INSTANTIATE_TEST_SUITE_P(Texts, CutToBytes, testing::Values(
    CutCase{"FitsWhole", "abc", 7, 3},
    CutCase{"AsciiAtTheSize", "abcdefgh", 7, 7},
    CutCase{"TwoByteCharacterAcrossTheEnd", "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0", 7, 6},
    CutCase{"TwoByteCharacterEndsAtTheEnd", "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0", 8, 8},
    CutCase{"ThreeByteCharacterOneIn", "a\xe6\x9d\xb1\xe4\xba\xac", 2, 1},
    CutCase{"ThreeByteCharacterTwoIn", "a\xe6\x9d\xb1\xe4\xba\xac", 3, 1},
    CutCase{"FourByteCharacterThreeIn", "ab\xf0\x9f\x96\xa5", 5, 2},
    CutCase{"FirstCharacterDoesNotFit", "\xf0\x9f\x96\xa5", 2, 0},
    CutCase{"StrayContinuationsAreCutAsBytes", "a\x80\x80\x80\x80\x80", 5, 5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil
