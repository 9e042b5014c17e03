#pragma once

#include "Common/Errors.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vigil {

// A failed save. atCreate tells a file that could not be made from a step
// that failed later.
class SaveError : public IoError {
public:
    SaveError(const IoError& error, bool atCreate) : IoError(error), atCreate(atCreate) {}
    bool atCreate;
};

// Replaces the file at path with bytes, or leaves the old file untouched:
// the bytes go to a temporary file in the same directory, which is checked
// write by write, synced and renamed over the old one; the old mode is kept,
// but for the group's and others' bits when ownerOnly asks that only the
// owner may read and write it.
// QSaveFile is not used: it takes a short write for success.
void SaveFileSafely(const std::string& path, std::string_view bytes, bool ownerOnly = false);

// The whole file, or nothing when it does not exist. Throws IoError.
std::optional<std::string> ReadFileIfExists(const std::string& path);

// System calls that tests replace to inject faults.
struct FileCalls {
    ssize_t (*write)(int, const void*, size_t);
    int (*fsync)(int);
};
FileCalls& SaveFileCalls();

}  // namespace vigil
