/*
 * Splits a command text into words in one pass: Splitter reads one character at a time and sends
 * quotes and backslashes to helpers that append to the current word, while blanks close it.
 * inWord_, set by any append through Word, is what lets an empty quoted word count; EndWord pushes
 * the word only when it is set. An unclosed quote throws CommandTextError.
 */
#include "Common/CommandWords.h"


namespace vigil {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool EscapableInDoubleQuotes(char c) { return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n'; }

class Splitter {
public:
    explicit Splitter(std::string_view text) : text_(text) {}

    std::vector<std::string> Words()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            // Several blanks in a row give no empty words, since the word is pushed only when
            // inWord_ is set.
            if (IsBlank(c))
                EndWord();
            else if (c == '\'')
                SingleQuoted();
            else if (c == '"')
                DoubleQuoted();
            else if (c == '\\')
                Escaped();
            else
                Word() += c;
        }
        // Flushes the last word, which no blank follows.
        EndWord();
        return std::move(words_);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::string word_;
    bool inWord_ = false;  // an empty quoted word is a word too
    std::vector<std::string> words_;

    std::string& Word()
    {
        inWord_ = true;
        return word_;
    }

    void EndWord()
    {
        if (inWord_) words_.push_back(std::move(word_));
        word_.clear();
        inWord_ = false;
    }

    void SingleQuoted()
    {
        const auto end = text_.find('\'', pos_);
        if (end == std::string_view::npos) throw CommandTextError("The command has a single quote that is not closed.");
        Word() += text_.substr(pos_, end - pos_);
        pos_ = end + 1;
    }

    void DoubleQuoted()
    {
        std::string& word = Word();
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return;
            if (c == '\\' && pos_ < text_.size() && EscapableInDoubleQuotes(text_[pos_])) {
                // A backslash-line break drops both characters; before any other character the
                // backslash stays, so "a\b" gives a\b.
                if (text_[pos_] != '\n') word += text_[pos_];
                ++pos_;
            } else {
                word += c;
            }
        }
        throw CommandTextError("The command has a double quote that is not closed.");
    }

    void Escaped()
    {
        if (pos_ == text_.size()) {
            Word() += '\\';
        } else if (text_[pos_] == '\n') {
            ++pos_;
        } else {
            Word() += text_[pos_++];
        }
    }
};

}  // namespace

std::vector<std::string> SplitCommandWords(std::string_view text)
{
    return Splitter(text).Words();
}

}  // namespace vigil
