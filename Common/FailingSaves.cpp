/*
 * Runs a save and rethrows its failure only when inserting the file into failing_ adds it, erasing
 * the file again once a save of it succeeds.
 */
#include "Common/FailingSaves.h"

#include <exception>

namespace vigil {

void FailingSaves::Save(const std::string& file, const std::function<void()>& save)
{
    try {
        save();
    } catch (const std::exception&) {
        if (failing_.insert(file).second) throw;
        return;
    }
    failing_.erase(file);
}

}  // namespace vigil
