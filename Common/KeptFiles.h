#pragma once

#include "Common/Errors.h"
#include "Common/SafeSave.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vigil {

// A file that could not be read is kept from being replaced.
class SaveRefused : public Error {
public:
    explicit SaveRefused(const std::string& path)
        : Error(path + " could not be read, so Vigil leaves it as it is and saves nothing into it")
    {
    }
};

// What the latest load of each file leaves its saves to keep, so that no
// save after a failed load loses what the file held:
// - a file that could not be read is never replaced: its first save throws
//   SaveRefused and later ones save nothing, quietly (a file that is gone
//   by then is saved as usual);
// - a file that was read but is damaged is kept whole beside the new one:
//   before its first save the bytes read are written to NAME.damaged (or
//   NAME.damaged.2, .3, ... when that name is taken), a recovery copy that
//   nothing replaces.
class KeptFiles {
public:
    // Reads path and hands its bytes to decode, which throws for a damaged
    // file. A missing file decodes nothing. What the read or decode threw
    // goes on, remembered for the saves.
    void Load(const std::string& path, const std::function<void(const JudgedFile&)>& decode);
    // Runs save, which replaces path, unless the latest load keeps the file
    // from it.
    void Save(const std::string& path, const std::function<void()>& save);
    // Every file may be replaced again as after a sound load.
    void Clear() { kept_.clear(); }

private:
    struct Kept {
        // The bytes read, or nothing when the file could not be read.
        std::optional<std::string> damaged;
        bool told = false;
    };
    std::map<std::string, Kept> kept_;

    // Whether the save may go on.
    bool BeforeSave(const std::string& path, Kept& kept);
};

// Writes bytes as a new recovery copy of path; returns its name.
std::string SaveRecoveryCopy(const std::string& path, std::string_view bytes);

}  // namespace vigil
