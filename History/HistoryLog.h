#pragma once

#include "Common/KeptFiles.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vigil {

inline const std::string HistoryFileName = "Vigil.his";

// Told of every change the program makes to the log, so that a view can
// show it. Text set by the view itself is not announced back.
class HistoryListener {
public:
    virtual ~HistoryListener() = default;
    // These bytes were added at the end of the text.
    virtual void TextAppended(std::string_view added) = 0;
    // The whole text changed (emptied, loaded, cut on showing).
    virtual void TextReplaced() = 0;
};

// The history log: lines of UTF-8 text separated by CR LF, kept as the one
// text that the file stores and the probe cycle searches.
class HistoryLog {
public:
    static constexpr std::size_t ShownLineLimit = 500;

    // All lines joined with CR LF, with a line end after the last line when
    // it has one.
    const std::string& Text() const { return text_; }
    // The text as typed into the view; CR LF, a lone CR and a lone LF each
    // become one CR LF.
    void SetText(std::string_view text);
    // A line end after the last line does not begin another line.
    std::vector<std::string> Lines() const;
    std::size_t LineCount() const;

    // Adds line after the last one: followed by CR LF when the text is empty
    // or ends with a line end, else with CR LF put before it and none after.
    void AddLine(std::string_view line);
    void Clear();

    // The window went from hidden to shown: a log of more than 500 lines
    // keeps its newest 500.
    void TrimToShownLines();
    // Empties the log when confirm answers yes to the question.
    void AskAndClear(const std::function<bool(const std::string& question)>& confirm);

    // A missing file changes nothing; a line that is not valid UTF-8 is read
    // as Windows-1252. Throws Error "Cannot open file <path>".
    void LoadHistory(const std::string& path = HistoryFileName);
    // Replaces the file with the text, byte for byte, or keeps the old file
    // whole and throws Error "Cannot create file <path>" or "Stream write error".
    // A file that could not be loaded is kept as KeptFiles tells, until
    // StartAnew.
    void SaveHistory(const std::string& path = HistoryFileName);
    // Monitoring starts: the log begins anew, so its saves may replace a
    // file that could not be loaded.
    void StartAnew();

    void SetListener(HistoryListener* listener) { listener_ = listener; }

private:
    std::string text_;
    HistoryListener* listener_ = nullptr;
    KeptFiles files_;

    void Replace(std::string text);
};

}  // namespace vigil
