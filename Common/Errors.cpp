/*
 * Turns IoError codes into their texts and errnos into IoErrors, and gives messages the full stop
 * the error box shows.
 */
#include "Common/Errors.h"

#include <cerrno>

namespace vigil {

std::string IoError::TextFor(int code)
{
    switch (code) {
    case FileNotFound: return "File not found";
    case InvalidFilename: return "Invalid filename";
    case TooManyOpenFiles: return "Too many open files";
    case AccessDenied: return "File access denied";
    case ReadBeyondEnd: return "Read beyond end of file";
    case DiskFull: return "Disk full";
    case InvalidNumericInput: return "Invalid numeric input";
    // Unlisted codes keep their number, e.g. 42 gives "I/O error 42".
    default: return "I/O error " + std::to_string(code);
    }
}

IoError IoError::FromErrno(int err)
{
    switch (err) {
    case ENOENT: return IoError(FileNotFound);
    // The per-process and system-wide limits both map to too many open files.
    case EMFILE:
    case ENFILE: return IoError(TooManyOpenFiles);
    // Permission errors and a read-only file system all read as access denied.
    case EACCES:
    case EPERM:
    case EROFS: return IoError(AccessDenied);
    case ENOSPC: return IoError(DiskFull);
    // The errno itself is the code; its text never borrows a mapped code's.
    default: return IoError(err, "I/O error " + std::to_string(err));
    }
}

std::string ErrorBoxText(const std::string& message)
{
    // An empty message becomes a lone full stop.
    if (!message.empty() && message.back() == '.')
        return message;
    return message + '.';
}

}  // namespace vigil
