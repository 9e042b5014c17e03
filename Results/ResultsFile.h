#pragma once

// Opening Vigil.db: a missing file is made with the tables, Vigil's own is
// checked and opened, and any other file is refused without a byte changed.
#include "Common/Errors.h"
#include "Results/Database.h"

#include <string>

namespace vigil {

inline const std::string ResultsFileName = "Vigil.db";

// The file is not one Vigil may write: another program's, damaged, or of a
// newer Vigil. It is left as it is; the message says why and names it.
class ResultsFileRefused : public Error {
public:
    using Error::Error;
};

// What the first hundred bytes of a file say it is.
enum class FileKind { Missing, Empty, Vigils, Foreign, Newer };
FileKind JudgeFile(const std::string& path);

// Opens the results file for writing, made when missing, in write-ahead
// mode with synchronous=NORMAL; outages left open by a session that ended
// without closing them end at their host's last recorded minute, as
// "unknown". An existing file is read whole first unless `checked` says this
// session did so already. Throws ResultsFileRefused, or DatabaseError when
// the file or its folder cannot be read or written.
Database OpenResultsFile(const std::string& path, bool checked = false);

// Whether a failure means the file is damaged rather than out of reach.
bool IsDamage(const DatabaseError& error);

// The refusal for a damaged file, with SQLite's words.
ResultsFileRefused DamagedFile(const std::string& path, const std::string& detail);

}  // namespace vigil
