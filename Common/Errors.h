#pragma once

#include <stdexcept>
#include <string>

namespace vigil {

// An error whose message is shown to the user as it stands.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error of a record file step, carrying a code and its text.
class IoError : public Error {
public:
    IoError(int code, const std::string& text) : Error(text), code_(code) {}
    explicit IoError(int code) : IoError(code, TextFor(code)) {}

    int code() const { return code_; }

    static constexpr int FileNotFound = 2;
    static constexpr int InvalidFilename = 3;
    static constexpr int TooManyOpenFiles = 4;
    static constexpr int AccessDenied = 5;
    static constexpr int ReadBeyondEnd = 100;
    static constexpr int DiskFull = 101;
    static constexpr int InvalidNumericInput = 106;

    static std::string TextFor(int code);
    // The error for a failed system call with this errno.
    static IoError FromErrno(int err);

private:
    int code_;
};

// The text the general error handler shows: a full stop is added when missing.
std::string ErrorBoxText(const std::string& message);

}  // namespace vigil
