/*
 * Formats result rows and outages as CSV. Each export writes a header, then walks host by host
 * through the rows or outages whose time span meets the range. Text is quoted by CsvField, times
 * are local ISO 8601 with their offset, and numbers use fixed decimals.
 */
#include "Results/CsvText.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace vigil {
namespace {

constexpr const char* LineEnd = "\r\n";

std::string Fixed(double value, int decimals)
{
    char text[64];
    // std::to_chars ignores the locale, so the decimal separator is always a dot.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

// Microseconds as milliseconds with every digit kept.
std::string Milliseconds(std::int64_t us)
{
    // For -1500 the result is -1.500, and for 42 it is 0.042. Adding 1000 to the remainder and
    // dropping the first digit pads it to three digits.
    const std::string sign = us < 0 ? "-" : "";
    const std::int64_t magnitude = us < 0 ? -us : us;
    return sign + std::to_string(magnitude / 1000) + '.' + std::to_string(1000 + magnitude % 1000).substr(1);
}

std::string RowLine(const ResultHost& host, const ResultRow& row)
{
    std::string line = IsoLocalTime(row.start) + ',' + CsvField(host.address) + ',' + CsvField(host.location) + ',' +
                       std::to_string(row.sent) + ',' + std::to_string(row.answered) + ',';
    // With 10 sent and 7 answered, the loss is 30.00. With none sent, the field is left empty.
    line += row.sent == 0 ? std::string()
                          : Fixed(100.0 * static_cast<double>(row.sent - row.answered) / row.sent, 2);
    // With no answers, the four time fields stay empty, so each line still has ten fields.
    if (row.answered == 0) return line + ",,,," + LineEnd;
    for (std::int64_t us : {row.minUs, row.medianUs, row.maxUs, row.jitterUs}) line += ',' + Milliseconds(us);
    return line + LineEnd;
}

bool Overlaps(std::int64_t beginMs, std::int64_t endMs, TimeRange range)
{
    // A span counts when it begins before the range ends and either ends after the range begins or
    // begins inside it. The second test keeps a zero-length span at the range's start. For a range
    // of 100 to 200, a span of 100 to 100 counts and one of 50 to 100 does not.
    return beginMs < range.endMs && (endMs > range.beginMs || beginMs >= range.beginMs);
}

}  // namespace

std::string CsvField(std::string_view text)
{
    // a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string IsoLocalTime(std::int64_t unixSeconds)
{
    return IsoLocalTimeMs(unixSeconds * 1000, false);
}

std::string IsoLocalTimeMs(std::int64_t unixMs, bool withMilliseconds)
{
    // Rounds toward minus infinity so the fraction stays within 0 to 999. For example, -1 ms gives
    // second -1 and fraction 999.
    const std::int64_t seconds = unixMs >= 0 ? unixMs / 1000 : (unixMs - 999) / 1000;
    const auto when = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&when, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    // tm_gmtoff is seconds east of UTC: 3600 gives +01:00 and -16200 gives -04:30.
    const long offset = tm.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60 % 100, minutes % 60);
    const std::string fraction =
        withMilliseconds ? '.' + std::to_string(1000 + (unixMs - seconds * 1000)).substr(1) : std::string();
    return std::string(text) + fraction + zone;
}

std::string ResultsCsv(const std::vector<HostResults>& hosts, TimeRange range)
{
    std::string text = std::string("time,address,location,sent,answered,loss_percent,min_ms,median_ms,max_ms,jitter_ms") +
                       LineEnd;
    for (const HostResults& host : hosts)
        for (const ResultRow& row : host.rows)
            if (Overlaps(row.BeginMs(), row.EndMs(), range)) text += RowLine(host.host, row);
    return text;
}

std::string OutagesCsv(const std::vector<HostResults>& hosts, TimeRange range, std::int64_t nowMs)
{
    std::string text = std::string("address,location,began,ended,duration_s,reason,ended_by") + LineEnd;
    for (const HostResults& host : hosts)
        for (const OutageRow& outage : host.outages) {
            // An outage still open is measured to nowMs, both in the range test and in the
            // duration.
            if (!Overlaps(outage.beganMs, outage.EndOr(nowMs), range)) continue;
            text += CsvField(host.host.address) + ',' + CsvField(host.host.location) + ',' +
                    IsoLocalTimeMs(outage.beganMs) + ',' +
                    (outage.endedMs ? IsoLocalTimeMs(*outage.endedMs) : std::string()) + ',' +
                    Fixed(static_cast<double>(outage.EndOr(nowMs) - outage.beganMs) / 1000.0, 3) + ',' +
                    CsvField(outage.reason) + ',' + CsvField(outage.endedBy) + LineEnd;
        }
    return text;
}

}  // namespace vigil
