/*
 * Checks that SplitCommandWords splits a command text into words by shell quoting rules without
 * expanding anything. It also checks that a text whose quote never closes throws CommandTextError.
 * Each case pairs a text with the exact word list expected.
 */
#include "Common/CommandWords.h"

#include <gtest/gtest.h>

namespace vigil {
namespace {

using Words = std::vector<std::string>;

// name becomes the instantiated test's name, and words is the exact list expected, which is empty
// for a text of blanks only.
struct SplitCase {
    const char* name;
    std::string text;
    Words words;
};

class SplitText : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitText, GivesTheWordsAShellWouldWithoutExpandingAnything)
{
    EXPECT_EQ(SplitCommandWords(GetParam().text), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitText, testing::Values(
    SplitCase{"Empty", "", {}},
    SplitCase{"OnlyBlanks", " \t\n ", {}},
    SplitCase{"BlanksSeparateAndCollapse", "  notify-send\t -u  low\n", {"notify-send", "-u", "low"}},
    SplitCase{"SingleQuotesKeepEverything", R"(echo 'a  b' '$HOME \n "x"')", {"echo", "a  b", R"($HOME \n "x")"}},
    SplitCase{"DoubleQuotesKeepBlanks", R"(echo "a  b")", {"echo", "a  b"}},
    SplitCase{"DoubleQuotesEscapeOnlyTheirFive", "\"\\$ \\` \\\" \\\\ \\x \\'\"", {"$ ` \" \\ \\x \\'"}},
    SplitCase{"DoubleQuotedLineBreakJoins", "\"a\\\nb\"", {"ab"}},
    SplitCase{"BackslashKeepsTheNextCharacter", R"(a\ b \'c \"d \\e)", {"a b", "'c", "\"d", "\\e"}},
    SplitCase{"BackslashLineBreakJoins", "a\\\nb c", {"ab", "c"}},
    SplitCase{"TrailingBackslashStandsForItself", "a b\\", {"a", "b\\"}},
    SplitCase{"QuotesJoinWithTheirNeighbours", R"(a'b c'"d e"f)", {"ab cd ef"}},
    SplitCase{"EmptyQuotesAreWords", R"(cmd '' "" x)", {"cmd", "", "", "x"}},
    SplitCase{"OperatorsAreCharacters", "log a;b $(id) >out `id` | & <in *", {"log", "a;b", "$(id)", ">out", "`id`", "|", "&", "<in", "*"}},
    SplitCase{"NoVariableOrTildeExpansion", "echo $HOME ~ ${X:-y}", {"echo", "$HOME", "~", "${X:-y}"}},
    SplitCase{"Utf8StaysAsItIs", "echo 'Москва' Zürich", {"echo", "Москва", "Zürich"}}),
    [](const auto& info) { return std::string(info.param.name); });

class UnclosedQuote : public testing::TestWithParam<const char*> {};

TEST_P(UnclosedQuote, IsAnError)
{
    EXPECT_THROW(SplitCommandWords(GetParam()), CommandTextError);
}

// In "echo \"a\\\"" the backslash keeps the last quote as a character, so the double quote stays
// open. In a"b'c the single quote lies inside the open double quotes and closes nothing.
INSTANTIATE_TEST_SUITE_P(Texts, UnclosedQuote, testing::Values("echo 'a", "echo \"a", "echo \"a\\\"", "'", "a\"b'c", "a'b\"c"));

}  // namespace
}  // namespace vigil
