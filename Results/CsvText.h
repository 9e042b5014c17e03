#pragma once

// The shown range's rows and outages as CSV text (RFC 4180: fields quoted
// where they need it, lines ended by CR LF), UTF-8.
#include "Results/GraphRows.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vigil {

// A field as it stands, or quoted with its quotes doubled when it holds a
// comma, a quote or a line break.
std::string CsvField(std::string_view text);
// 2026-12-16T09:05:00+01:00: local time with its offset.
std::string IsoLocalTime(std::int64_t unixSeconds);
// 2026-12-16T09:05:00.250+01:00
std::string IsoLocalTimeMs(std::int64_t unixMs, bool withMilliseconds = true);

// Header and one line per row of each host within range:
// time,address,location,sent,answered,loss_percent,min_ms,median_ms,max_ms,jitter_ms
std::string ResultsCsv(const std::vector<HostResults>& hosts, TimeRange range);
// Header and one line per outage of each host that overlaps range:
// address,location,began,ended,duration_s,reason,ended_by
std::string OutagesCsv(const std::vector<HostResults>& hosts, TimeRange range, std::int64_t nowMs);

}  // namespace vigil
