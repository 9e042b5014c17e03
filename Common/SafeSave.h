#pragma once

#include "Common/Errors.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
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

// Writes a new file at path as SaveFileSafely does, readable and writable by
// its owner only; a file of that name is never replaced: SaveError with the
// code EEXIST then.
void SaveNewFile(const std::string& path, std::string_view bytes);

// The whole file, or nothing when it does not exist. Throws IoError.
std::optional<std::string> ReadFileIfExists(const std::string& path);

// A file's bytes with the verdict on the file they came from.
struct JudgedFile {
    std::string bytes;
    // Why this file may not name a program to run; nothing when it may.
    std::optional<std::string> notOwn;
};

// Why a file of this status may not name a program to run, or nothing when
// it may: it must belong to the user running the program, and neither its
// group nor others may write it (as ssh and git ask of their own
// configuration).
std::optional<std::string> NotOwnFile(const struct stat& status, const std::string& path);

// As ReadFileIfExists, judged by NotOwnFile from the descriptor the bytes
// were read from, so that a name swapped afterwards changes nothing. A
// symbolic link is read through, but never passes.
std::optional<JudgedFile> ReadJudgedFileIfExists(const std::string& path);

// System calls that tests replace to inject faults.
struct FileCalls {
    ssize_t (*write)(int, const void*, size_t);
    int (*fsync)(int);
};
FileCalls& SaveFileCalls();

}  // namespace vigil
