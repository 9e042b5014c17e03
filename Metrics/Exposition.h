#pragma once

// The metrics in Prometheus's text exposition format (version 0.0.4).
#include "Metrics/HostFigures.h"

#include <string>
#include <string_view>

namespace vigil {

inline constexpr const char* ExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

// A label's value between its double quotes: backslash, double quote and
// line feed escaped, every other byte (UTF-8 too) as it stands.
std::string EscapeLabelValue(std::string_view value);

// Seconds from microseconds, exactly: "0.0001", "13.1072", "2".
std::string SecondsText(std::uint64_t micros);

// Every metric of the snapshot: one HELP and one TYPE line each, then its
// samples, the program-wide ones first.
std::string ExpositionText(const MetricsSnapshot& snapshot);

}  // namespace vigil
