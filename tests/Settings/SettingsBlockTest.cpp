/*
 * Pins the settings block byte for byte: magic, a version byte, a two-byte little-endian count,
 * then fields of id, length and value, sealed by a CRC-32 of all the bytes before it. Decode
 * reports a block that fails any check as damaged and leaves the settings at their defaults. It
 * also sets aside fields of unknown ids, or a whole block of a higher version, and Encode writes
 * those back, so a newer program's settings outlive a save.
 */
#include "Settings/SettingsBlock.h"

#include "Common/ByteFields.h"

#include <gtest/gtest.h>

#include <map>

namespace vigil {
namespace {

using namespace std::string_literals;

// Only probeAllHosts is on, which gives the smallest block, one flag field.
const ExtraSettings ProbeAll{true, {}, {}, {}};

// The fields of a block with its magic, version and count, and the CRC
// that makes it sound.
std::string Sealed(const std::string& body)
{
    std::string block = body;
    PutNumber(block, Crc32(block), 4);
    return block;
}

TEST(SettingsBlock, IsLaidOutByteForByte)
{
    const std::string expected =
        "VIGILCFG"s
        "\x01"s                 // version
        "\x01\x00"s             // one field
        "\x01\x00" "\x01\x00"s  // id 1 (probe all hosts), length 1
        "\x01"s                 // on
        "\x38\xa4\x7a\xa7"s;    // CRC-32 of the bytes before it
    EXPECT_EQ(SettingsBlock::Encode(ProbeAll), expected);
}

TEST(SettingsBlock, ACommandIsATextFieldOfItsOwnAndAFlagAtItsDefaultIsLeftOut)
{
    ExtraSettings command;
    // The é takes two bytes in UTF-8, so the field's length is 8.
    command.runOnAlarm = "say 'é'";
    const std::string block = SettingsBlock::Encode(command);
    // Magic, version, one field: id 2, length 8, the bytes; then the CRC.
    EXPECT_EQ(block.substr(0, block.size() - 4), "VIGILCFG\x01" "\x01\x00" "\x02\x00" "\x08\x00" "say 'é'"s);
    const auto decoded = SettingsBlock::Decode(block);
    EXPECT_FALSE(decoded.damaged);
    EXPECT_EQ(decoded.settings, command);

    command.probeAllHosts = true;
    // 65534 bytes plus the two of é make 65536, one more than a two-byte length holds; cutting at
    // 65535 would split the é, so it goes whole.
    command.runOnAlarm = std::string(65534, 'x') + "é";
    const auto both = SettingsBlock::Decode(SettingsBlock::Encode(command));
    EXPECT_TRUE(both.settings.probeAllHosts);
    EXPECT_EQ(both.settings.runOnAlarm, std::string(65534, 'x')) << "cut to the field's size before a whole character";
}

TEST(SettingsBlock, TheMetricsAddressIsTextFieldFourBesideTheOthers)
{
    ExtraSettings metrics;
    metrics.metricsAddress = "[::1]:9100";
    const std::string block = SettingsBlock::Encode(metrics);
    EXPECT_EQ(block.substr(0, block.size() - 4), "VIGILCFG\x01" "\x01\x00" "\x04\x00" "\x0a\x00" "[::1]:9100"s);

    metrics.probeAllHosts = true;
    metrics.runOnAlarm = "say";
    const auto decoded = SettingsBlock::Decode(SettingsBlock::Encode(metrics));
    EXPECT_FALSE(decoded.damaged);
    EXPECT_EQ(decoded.settings, metrics);
}

TEST(SettingsBlock, KeepingResultsIsAFlagOfId3)
{
    ExtraSettings keep;
    keep.keepResults = true;
    const std::string block = SettingsBlock::Encode(keep);
    EXPECT_EQ(block.substr(0, block.size() - 4), "VIGILCFG\x01" "\x01\x00" "\x03\x00" "\x01\x00" "\x01"s);
    EXPECT_EQ(SettingsBlock::Decode(block).settings, keep);
    // A flag field of two bytes makes the block damaged even with a sound CRC, and the flag keeps
    // its default.
    const auto wide = SettingsBlock::Decode(Sealed("VIGILCFG\x01" "\x01\x00" "\x03\x00" "\x02\x00" "\x01\x01"s));
    EXPECT_TRUE(wide.damaged) << "a flag of two bytes";
    EXPECT_FALSE(wide.settings.keepResults);
}

TEST(SettingsBlock, EveryoneAtTheDefaultWritesNothing)
{
    EXPECT_EQ(SettingsBlock::Encode(ExtraSettings{}), "");
}

struct DecodeCase {
    const char* name;
    std::string tail;
    bool probeAllHosts;
    bool damaged;
};

// Magic 8 bytes, version 1, count 2, id 2 and length 2 put the value byte at offset 15, which
// FlippedValue zeroes.
const std::string Sound = SettingsBlock::Encode(ProbeAll);
const std::string Head = "VIGILCFG\x01"s;

class DecodeTail : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTail, ReadsASoundBlockAndTellsADamagedOne)
{
    const DecodeCase& c = GetParam();
    const auto decoded = SettingsBlock::Decode(c.tail);
    EXPECT_EQ(decoded.settings.probeAllHosts, c.probeAllHosts);
    EXPECT_EQ(decoded.damaged, c.damaged);
}

// Without the exact magic the bytes are no block and no damage; with it, a short, extended or
// mis-sealed block, a field past or short of the CRC, a two-byte flag or version 0 is damage,
// while a higher version is left unread; the lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Tails, DecodeTail, testing::Values(
    DecodeCase{"Nothing", "", false, false},
    DecodeCase{"Sound", Sound, true, false},
    DecodeCase{"BytesWithoutTheMagic", "\x07\x07\x07", false, false},
    DecodeCase{"AlmostTheMagic", "VIGILCFX" + Sound.substr(8), false, false},
    DecodeCase{"MagicOnly", "VIGILCFG", false, true},
    DecodeCase{"WrongCrc", Sound.substr(0, Sound.size() - 1) + "\x00"s, false, true},
    DecodeCase{"FlippedValue", Sound.substr(0, 15) + "\x00"s + Sound.substr(16), false, true},
    DecodeCase{"Truncated", Sound.substr(0, Sound.size() - 3), false, true},
    DecodeCase{"ByteAfterTheCrc", Sound + "\x00"s, false, true},
    DecodeCase{"FieldRunsPastTheEnd", Sealed(Head + "\x01\x00" "\x01\x00" "\x05\x00" "\x01"s), false, true},
    DecodeCase{"FieldsEndBeforeTheCrc", Sealed(Head + "\x01\x00" "\x01\x00" "\x01\x00" "\x01" "\x00"s), false, true},
    DecodeCase{"FlagOfTwoBytes", Sealed(Head + "\x01\x00" "\x01\x00" "\x02\x00" "\x01\x01"s), false, true},
    DecodeCase{"AnyNonZeroFlagByteIsOn", Sealed(Head + "\x01\x00" "\x01\x00" "\x01\x00" "\x02"s), true, false},
    DecodeCase{"AnUnknownFieldIsKeptAside",
               Sealed(Head + "\x02\x00" "\x09\x00" "\x03\x00" "abc" "\x01\x00" "\x01\x00" "\x01"s), true, false},
    DecodeCase{"NoFieldsKeepTheDefaults", Sealed(Head + "\x00\x00"s), false, false},
    DecodeCase{"AHigherVersionIsLeftAlone", Sealed("VIGILCFG\x02" "\x01\x00" "\x01\x00" "\x01\x00" "\x01"s), false,
               false},
    DecodeCase{"VersionZeroIsNoneEverWritten", Sealed("VIGILCFG\x00" "\x00\x00"s), false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A newer program's settings outlive a save by this one: fields of ids it
// does not know go back as they were read, among its own in the order of
// their ids, and a block of a higher version goes back whole, whatever the
// settings this program holds.
TEST(SettingsBlock, WhatThisProgramCannotReadIsWrittenBackAsItWasRead)
{
    const std::string unknown = Sealed(Head + "\x03\x00" "\x01\x00" "\x01\x00" "\x01"  // id 1, on
                                              "\x07\x00" "\x03\x00" "abc"              // id 7, unknown
                                              "\x09\x01" "\x00\x00"s);                 // id 265, unknown, empty
    // The fields appear in the order of their ids, so the own and unknown fields can be written
    // back in the same places.
    const auto decoded = SettingsBlock::Decode(unknown);
    ASSERT_FALSE(decoded.damaged);
    EXPECT_EQ(decoded.settings, ProbeAll);
    EXPECT_EQ(decoded.unread.fields, (std::map<std::uint16_t, std::string>{{7, "abc"}, {265, ""}}));
    // Encoding the decoded settings with the unread fields gives back the very bytes that were
    // read.
    EXPECT_EQ(SettingsBlock::Encode(decoded.settings, decoded.unread), unknown);

    ExtraSettings changed;
    changed.runOnAlarm = "x";
    // probeAllHosts is now at its default and left out, so runOnAlarm's id 2 comes first, then the
    // unknown ids 7 and 265, with a count of 3.
    EXPECT_EQ(SettingsBlock::Encode(changed, decoded.unread),
              Sealed(Head + "\x03\x00" "\x02\x00" "\x01\x00" "x" "\x07\x00" "\x03\x00" "abc" "\x09\x01" "\x00\x00"s))
        << "the own fields change, the unknown ones stay; all at their defaults still keeps them";
    EXPECT_EQ(SettingsBlock::Decode(SettingsBlock::Encode({}, decoded.unread)).unread, decoded.unread);

    const std::string newer = Sealed("VIGILCFG\x02" "whatever a later layout holds"s);
    const auto higher = SettingsBlock::Decode(newer);
    EXPECT_FALSE(higher.damaged);
    EXPECT_EQ(higher.settings, ExtraSettings{});
    EXPECT_EQ(higher.unread.newerBlock, newer);
    // The higher version's block goes back whole, and the ProbeAll settings passed in are not
    // written.
    EXPECT_EQ(SettingsBlock::Encode(ProbeAll, higher.unread), newer);
}

TEST(SettingsBlock, CrcIsTheCommonCrc32)
{
    // 0xCBF43926 is the well-known check value of CRC-32 over "123456789".
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
}

}  // namespace
}  // namespace vigil
