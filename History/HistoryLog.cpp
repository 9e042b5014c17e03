/*
 * Keeps the history as one text with CR LF line ends. SetText and loading bring any line ends to
 * that form, and Lines and LineCount split on it. AddLine tells the listener only the appended
 * piece, while Replace, Clear and loading tell it the whole text changed. Loading and saving go
 * through files_ and SaveFileSafely, with their I/O errors turned into messages for the user.
 */
#include "History/HistoryLog.h"

#include "Common/Errors.h"
#include "Common/SafeSave.h"
#include "Common/Utf8Text.h"

#include <algorithm>

namespace vigil {
namespace {

constexpr std::string_view LineEnd = "\r\n";

// CR, LF and CR LF each become one CR LF, so "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n"; LF followed
// by CR gives two line ends.
std::string WithCrLfLineEnds(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            result += c;
            continue;
        }
        result += LineEnd;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return result;
}

// Each line of text with CR LF line ends read as UTF-8 or Windows-1252.
std::string LinesFromFile(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(LineEnd), text.size());
        result += Utf8::FromFile(text.substr(0, end));
        result += text.substr(end, LineEnd.size());
        text.remove_prefix(std::min(end + LineEnd.size(), text.size()));
    }
    return result;
}

// Where the text after the first count line ends begins.
std::size_t AfterLineEnds(std::string_view text, std::size_t count)
{
    std::size_t position = 0;
    for (std::size_t i = 0; i < count; ++i)
        position = text.find(LineEnd, position) + LineEnd.size();
    return position;
}

}  // namespace

void HistoryLog::SetText(std::string_view text)
{
    text_ = WithCrLfLineEnds(text);
}

// A final CR LF gives no empty last line, but "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> HistoryLog::Lines() const
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text_.size()) {
        std::size_t end = text_.find(LineEnd, start);
        if (end == std::string::npos) end = text_.size();
        lines.emplace_back(text_, start, end - start);
        start = end + LineEnd.size();
    }
    return lines;
}

std::size_t HistoryLog::LineCount() const
{
    std::size_t count = 0;
    for (std::size_t at = text_.find(LineEnd); at != std::string::npos; at = text_.find(LineEnd, at + LineEnd.size()))
        ++count;
    // Example: "a\r\nb" counts 2 lines, and "a\r\n" counts 1.
    return text_.empty() || text_.ends_with(LineEnd) ? count : count + 1;
}

void HistoryLog::AddLine(std::string_view line)
{
    std::string added;
    // After a last line without a line end, the new line is put after a line end and itself stays
    // without one.
    if (text_.empty() || text_.ends_with(LineEnd))
        added.append(line).append(LineEnd);
    else
        added.append(LineEnd).append(line);
    text_ += added;
    if (listener_) listener_->TextAppended(added);
}

void HistoryLog::Clear()
{
    // Clear goes through Replace so that the listener is told.
    Replace({});
}

void HistoryLog::Replace(std::string text)
{
    text_ = std::move(text);
    if (listener_) listener_->TextReplaced();
}

void HistoryLog::TrimToShownLines()
{
    // Cut only when the 501st line holds something; the newest 500 stay.
    const auto lines = Lines();
    if (lines.size() <= ShownLineLimit || lines[ShownLineLimit].empty()) return;
    const std::size_t count = lines.size();
    // With the limit at 500 and 503 lines, the text after the third line end remains.
    Replace(text_.substr(AfterLineEnds(text_, count - ShownLineLimit)));
}

void HistoryLog::AskAndClear(const std::function<bool(const std::string& question)>& confirm)
{
    if (confirm("Clear History?")) Clear();
}

void HistoryLog::LoadHistory(const std::string& path)
{
    try {
        // Bytes are first given CR LF line ends and then decoded line by line.
        files_.Load(path, [this](const JudgedFile& file) { Replace(LinesFromFile(WithCrLfLineEnds(file.bytes))); });
    } catch (const IoError&) {
        throw Error("Cannot open file " + path);
    }
}

void HistoryLog::SaveHistory(const std::string& path)
{
    try {
        files_.Save(path, [&] { SaveFileSafely(path, text_); });
    } catch (const SaveError& e) {
        // atCreate picks the message: the file could not be made, or a later write failed.
        throw Error(e.atCreate ? "Cannot create file " + path : "Stream write error");
    }
}

void HistoryLog::StartAnew()
{
    // The text is cleared before files_, and the listener is told of the empty text.
    Clear();
    files_.Clear();
}

}  // namespace vigil
