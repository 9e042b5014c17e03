/*
 * Checks how IoError turns errno values and its own codes into a code and a message text, and how
 * ErrorBoxText ends a message for an error box.
 */
#include "Common/Errors.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace vigil {
namespace {

// err is the errno handed to FromErrno; code and text are what the resulting IoError must report.
struct Mapped {
    int err;
    int code;
    const char* text;
};

class ErrnoMaps : public testing::TestWithParam<Mapped> {};

// Several errnos share one code: EMFILE and ENFILE give 4, and EACCES, EPERM and EROFS give 5. An
// errno without a mapping keeps its own number as the code, with the text "I/O error N".
TEST_P(ErrnoMaps, ToCodeAndText)
{
    const IoError e = IoError::FromErrno(GetParam().err);
    EXPECT_EQ(e.code(), GetParam().code);
    EXPECT_STREQ(e.what(), GetParam().text);
}

// EIO is errno 5, the code of "File access denied": it must keep its own text.
INSTANTIATE_TEST_SUITE_P(Errnos, ErrnoMaps, testing::Values(
    Mapped{ENOENT, 2, "File not found"}, Mapped{EMFILE, 4, "Too many open files"},
    Mapped{ENFILE, 4, "Too many open files"}, Mapped{EACCES, 5, "File access denied"},
    Mapped{EPERM, 5, "File access denied"}, Mapped{EROFS, 5, "File access denied"},
    Mapped{ENOSPC, 101, "Disk full"}, Mapped{EIO, EIO, "I/O error 5"},
    Mapped{EINTR, EINTR, "I/O error 4"}, Mapped{EDQUOT, EDQUOT, "I/O error 122"}));

TEST(IoErrorText, ByCode)
{
    EXPECT_STREQ(IoError(IoError::ReadBeyondEnd).what(), "Read beyond end of file");
    EXPECT_STREQ(IoError(IoError::InvalidNumericInput).what(), "Invalid numeric input");
    EXPECT_STREQ(IoError(IoError::InvalidFilename).what(), "Invalid filename");
    // A code without a text of its own, such as 999, falls back to the numbered form.
    EXPECT_STREQ(IoError(999).what(), "I/O error 999");
}

TEST(ErrorBoxText, AddsAFullStopOnlyWhenMissing)
{
    EXPECT_EQ(ErrorBoxText("Disk full"), "Disk full.");
    EXPECT_EQ(ErrorBoxText("Done."), "Done.");
    EXPECT_EQ(ErrorBoxText("'abc' is not a valid integer value"), "'abc' is not a valid integer value.");
    // Only a missing final full stop is added, so an empty text becomes a lone ".".
    EXPECT_EQ(ErrorBoxText(""), ".");
}

}  // namespace
}  // namespace vigil
