/*
 * Checks ShortText, which keeps a text in a fixed field as one length byte followed by the text's
 * bytes. The field's size less one is its capacity.
 */
#include "Common/ShortText.h"

#include <gtest/gtest.h>

namespace vigil {
namespace {

TEST(ShortText, StoresLengthThenTextAndCutsToCapacity)
{
    std::string field(8, 'x');
    ShortText::Put(field, "3000");
    // Put zeroes the bytes after the text, so the field keeps its 8 bytes with a defined tail.
    EXPECT_EQ(field, std::string("\x04" "3000\0\0\0", 8));
    ShortText::Put(field, "123456789");
    // Nine characters into capacity 7 keep the first 7, with length byte 7.
    EXPECT_EQ(field, "\x07" "1234567");
    EXPECT_EQ(ShortText::Get(field), "1234567");
}

TEST(ShortText, ReadsOnlyTheLengthAndIgnoresTheRest)
{
    const std::string field("\x02" "ab" "garbage", 10);
    EXPECT_EQ(ShortText::Get(field), "ab");
    EXPECT_EQ(ShortText::Get(std::string("\0zzzz", 5)), "");
}

TEST(ShortText, ClampsAnOversizedLengthToTheField)
{
    // Length 255 in a field of capacity 3: nothing beyond the field is read.
    const std::string record = std::string("\xFF" "abc", 4) + "NEXTFIELD";
    // The capacity comes from the span's size, so the four-byte view keeps NEXTFIELD out of reach.
    EXPECT_EQ(ShortText::Get(std::span<const char>(record.data(), 4)), "abc");
}

TEST(ShortText, CutsBeforeAWholeCharacterAndCountsBytes)
{
    std::string field(8, 'x');
    ShortText::Put(field, "ab\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba");  // "abМоск", 10 bytes
    // A cut at 7 bytes would split the third Cyrillic letter, so the length is 6 and the byte it
    // frees is zero.
    EXPECT_EQ(field, std::string("\x06" "ab\xd0\x9c\xd0\xbe\0", 8));
}

TEST(ShortText, KeepsEveryByteValue)
{
    std::string field(6, '\0');
    const std::string text("\xE9\0\xFF", 3);
    ShortText::Put(field, text);
    EXPECT_EQ(ShortText::Get(field), text);
}

}  // namespace
}  // namespace vigil
