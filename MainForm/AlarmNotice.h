#pragma once

#include <string>

namespace vigil {

class MonitorTable;

// What the desktop is told of an alarm: the host it belongs to (a later
// alarm of the same host replaces it), a summary worded as the alarm's
// history line, and the row's own texts.
struct AlarmNotice {
    std::string host;
    std::string summary;
    // The location, description and comment that are not empty, a line each.
    std::string body;
};

// The texts that are not empty, a line each.
std::string NoticeBody(const std::string& location, const std::string& description, const std::string& comment);

AlarmNotice MakeAlarmNotice(const MonitorTable& table, int row, const std::string& reason);

}  // namespace vigil
