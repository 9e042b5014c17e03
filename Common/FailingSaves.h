#pragma once

#include <functional>
#include <set>
#include <string>

namespace vigil {

// The saves that run while nobody may be watching the screen. A save's
// failure is thrown the first time; while the same file keeps failing its
// failures are kept quiet, so that they do not pile up on the screen; once
// a save of that file succeeds, its next failure is thrown again.
class FailingSaves {
public:
    // Runs save, which writes the file; throws what it threw unless the
    // file's failure has been thrown already.
    void Save(const std::string& file, const std::function<void()>& save);

private:
    std::set<std::string> failing_;
};

}  // namespace vigil
