/*
 * Builds the help text by appending fixed lines, each closed by a carriage return, with an empty
 * line between paragraphs: one greeting line, then paragraphs of five, five and four lines, 18
 * lines in all.
 */
#include "About/HelpText.h"

#include <initializer_list>

namespace vigil {

namespace {

// Lines end with a lone carriage return and no line feed; the about boxes swap these for line
// feeds before using the text as a tooltip.
constexpr char LineEnd = '\r';

void AppendLines(std::string& text, std::initializer_list<const char*> lines)
{
    for (const char* line : lines) {
        text += line;
        text += LineEnd;
    }
}

}  // namespace

std::string HelpText()
{
    std::string text;
    AppendLines(text, {" Hi, "});
    // A bare LineEnd after a paragraph's last line is what makes the empty line between
    // paragraphs.
    text += LineEnd;
    AppendLines(text, {" working with servers and networkcomponents such as",
                       " switches and routers, I needed a tool for just",
                       " monitoring them \"being alive\".",
                       " I think I succeeded in this, at least now I do not",
                       " forget to switch them on when I finished working... ;)"});
    text += LineEnd;
    AppendLines(text, {" Working with Vigil is pretty straightforward, just fill in the",
                       " IP addresses in the grid, the related information and ",
                       " click the button with the Vigil-symbol.",
                       " It can take a few seconds for the program to react to",
                       " mouseclicks when it is busy testing."});
    text += LineEnd;
    AppendLines(text, {" Let me know if you like the program, have suggestions,",
                       " discovered any bugs, etc.",
                       " Or, if you feel an urge to donate a financial gift you can",
                       " always do so :)"});
    return text;
}

}  // namespace vigil
