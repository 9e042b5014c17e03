/*
 * Records per path what a failed load leaves its saves to protect: Load writes an entry when the
 * read or decode throws and erases it after a sound read, and Save asks BeforeSave about any entry
 * before replacing the file.
 */
#include "Common/KeptFiles.h"

#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace vigil {
namespace {

bool Gone(const std::string& path)
{
    struct stat status{};
    // lstat, so a dangling link does not count as gone; only ENOENT does.
    return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

}  // namespace

void KeptFiles::Load(const std::string& path, const std::function<void(const JudgedFile&)>& decode)
{
    std::optional<JudgedFile> file;
    try {
        file = ReadJudgedFileIfExists(path);
    } catch (...) {
        kept_[path] = Kept{};
        throw;
    }
    kept_.erase(path);
    if (!file) return;
    try {
        decode(*file);
    } catch (...) {
        kept_[path] = Kept{file->bytes};
        throw;
    }
}

void KeptFiles::Save(const std::string& path, const std::function<void()>& save)
{
    const auto found = kept_.find(path);
    if (found != kept_.end() && !BeforeSave(path, found->second)) return;
    kept_.erase(path);
    save();
}

bool KeptFiles::BeforeSave(const std::string& path, Kept& kept)
{
    if (Gone(path)) return true;
    if (kept.damaged) {
        // Save erases the entry after this, so the copy is written once and later saves replace
        // the file directly.
        SaveRecoveryCopy(path, *kept.damaged);
        return true;
    }
    if (std::exchange(kept.told, true)) return false;
    throw SaveRefused(path);
}

std::string SaveRecoveryCopy(const std::string& path, std::string_view bytes)
{
    for (int n = 1;; ++n) {
        std::string copy = path + ".damaged";
        if (n > 1) copy.append(".").append(std::to_string(n));
        try {
            SaveNewFile(copy, bytes);
            return copy;
        } catch (const SaveError& e) {
            // A taken name moves on to the next, up to NAME.damaged.100; other errors throw at
            // once.
            if (e.code() != EEXIST || n == 100) throw;
        }
    }
}

}  // namespace vigil
