#pragma once

#include "Common/Errors.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vigil {

// A command text that cannot be split: a quote is left open.
class CommandTextError : public Error {
public:
    using Error::Error;
};

// Splits a command text into words as a POSIX shell does, and no further:
// blanks (space, tab, line break) separate words; single quotes keep every
// character up to the next single quote; double quotes keep every character
// but a backslash before $ ` " \ or a line break, which stands for the
// character (a line break for nothing); outside quotes a backslash keeps the
// next character as it is (a backslash-line break joins the lines, a
// trailing backslash stands for itself). Nothing is expanded or redirected:
// $, `, ;, |, &, <, > and * are characters like any other. "" and '' make
// an empty word. Throws CommandTextError for an unclosed quote.
std::vector<std::string> SplitCommandWords(std::string_view text);

// A command as applied: its words, and why the file its text was read from
// may not name a program to run (nothing for text that may run: typed by
// the user, or read from the user's own file).
struct AppliedCommand {
    std::vector<std::string> words;
    std::optional<std::string> refusal;

    bool operator==(const AppliedCommand&) const = default;
};

}  // namespace vigil
