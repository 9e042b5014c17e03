/*
 * Builds the Prometheus text exposition from one MetricsSnapshot. ExpositionText writes the three
 * program-wide gauges first. It then builds each host's label string once and hands the list to
 * HostFamily and Histogram, which index labels and snapshot.figures in step, so the two must match
 * in order and length. Every family goes through Family for its HELP and TYPE lines, and every
 * labelled line goes through Sample. EscapeLabelValue guards each label value, and SecondsText
 * turns microsecond sums and bucket bounds into exact decimal seconds.
 */
#include "Metrics/Exposition.h"

#include <functional>

namespace vigil {
namespace {

// Writes the two header lines of one family. Name and help go out unescaped, so every help text
// passed here stays on one line.
void Family(std::string& out, const char* name, const char* type, const char* help)
{
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

// The labels of a host's series, without braces; extra is appended (le="...").
std::string HostLabels(const HostFigures& host)
{
    // The probe label is fixed to tcp or icmp by host.tcp. The other three values are escaped
    // because they may hold quotes, backslashes or line feeds.
    std::string labels = "address=\"" + EscapeLabelValue(host.address) + "\",name=\"" + EscapeLabelValue(host.name)
                         + "\",location=\"" + EscapeLabelValue(host.location) + "\",probe=\"";
    labels += host.tcp ? "tcp\"" : "icmp\"";
    return labels;
}

void Sample(std::string& out, std::string_view name, std::string_view labels, std::string_view value)
{
    // One sample line of the form name{labels} value. Callers pass labels that are already escaped
    // and joined by commas.
    out.append(name).append("{").append(labels).append("} ").append(value).append("\n");
}

using HostValue = std::function<std::uint64_t(const HostFigures&)>;

// One family with one sample per host, each value taken from the figures by the lambda. labels[i]
// must belong to snapshot.figures[i].
void HostFamily(std::string& out, const MetricsSnapshot& snapshot, const std::vector<std::string>& labels,
                const char* name, const char* type, const char* help, const HostValue& value)
{
    Family(out, name, type, help);
    for (std::size_t i = 0; i < labels.size(); ++i)
        Sample(out, name, labels[i], std::to_string(value(snapshot.figures[i])));
}

void Histogram(std::string& out, const MetricsSnapshot& snapshot, const std::vector<std::string>& labels)
{
    Family(out, "vigil_probe_duration_seconds", "histogram", "Round-trip time of the answered requests.");
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const HostFigures& host = snapshot.figures[i];
        std::uint64_t cumulative = 0;
        for (std::size_t bucket = 0; bucket < DurationBucketCount; ++bucket) {
            cumulative += host.buckets[bucket];
            Sample(out, "vigil_probe_duration_seconds_bucket",
                   labels[i] + ",le=\"" + SecondsText(BucketBoundMicros(bucket)) + "\"", std::to_string(cumulative));
        }
        // The +Inf bucket and _count both take Answered(), which is probes minus failures. An
        // answer slower than the last bound (13.1072 s) sits in no bucket, so it shows only here.
        const std::string count = std::to_string(host.Answered());
        Sample(out, "vigil_probe_duration_seconds_bucket", labels[i] + ",le=\"+Inf\"", count);
        // The total of the answered round trips; e.g. answers of 1500 us and 2500 us give 0.004.
        Sample(out, "vigil_probe_duration_seconds_sum", labels[i], SecondsText(host.answeredMicros));
        Sample(out, "vigil_probe_duration_seconds_count", labels[i], count);
    }
}

}  // namespace

std::string EscapeLabelValue(std::string_view value)
{
    std::string escaped;
    escaped.reserve(value.size());
    // Only these three characters need escaping inside a label value of this format. Every other
    // byte, UTF-8 included, is copied as it stands.
    for (char c : value) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

std::string SecondsText(std::uint64_t micros)
{
    // Adding 1000000 before to_string pads the remainder to six digits with leading zeros, and
    // substr(1) drops the added 1. E.g. 13107200 us gives 13 and "107200", which trims to "1072",
    // making 13.1072.
    std::string text = std::to_string(micros / 1000000);
    std::string fraction = std::to_string(1000000 + micros % 1000000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // Whole seconds get no point: 2000000 us gives "2", and 100 us gives "0.0001".
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

std::string ExpositionText(const MetricsSnapshot& snapshot)
{
    std::string out;
    // Only a capacity guess, roughly 4.5 KB for each host's many series.
    out.reserve(600 + snapshot.figures.size() * 4500);
    Family(out, "vigil_monitoring", "gauge", "1 while Vigil monitors, 0 while it is stopped.");
    out.append("vigil_monitoring ").append(snapshot.monitoring ? "1" : "0").append("\n");
    Family(out, "vigil_hosts", "gauge", "Rows of the host table with an address.");
    out.append("vigil_hosts ").append(std::to_string(snapshot.hosts)).append("\n");
    Family(out, "vigil_build_info", "gauge", "The running Vigil's version.");
    out.append("vigil_build_info{version=\"").append(EscapeLabelValue(snapshot.version)).append("\"} 1\n");

    // Each host's labels are built and escaped once here and reused by every per-host family
    // below.
    std::vector<std::string> labels;
    labels.reserve(snapshot.figures.size());
    for (const HostFigures& host : snapshot.figures) labels.push_back(HostLabels(host));
    HostFamily(out, snapshot, labels, "vigil_probes_total", "counter", "Requests whose outcome is known.",
               [](const HostFigures& host) { return host.probes; });
    HostFamily(out, snapshot, labels, "vigil_probe_failures_total", "counter", "Requests that failed.",
               [](const HostFigures& host) { return host.failures; });
    Histogram(out, snapshot, labels);
    // std::uint64_t{...} turns the bool into 0 or 1.
    HostFamily(out, snapshot, labels, "vigil_probe_success", "gauge", "1 when the latest request was answered, else 0.",
               [](const HostFigures& host) { return std::uint64_t{host.success}; });
    HostFamily(out, snapshot, labels, "vigil_failures_in_row", "gauge", "Failures since the host's last answer.",
               [](const HostFigures& host) { return host.failuresInRow; });
    HostFamily(out, snapshot, labels, "vigil_alarm", "gauge",
               "1 from the host's alarm until start/stop silences it or the host answers.",
               [](const HostFigures& host) { return std::uint64_t{host.alarm}; });
    HostFamily(out, snapshot, labels, "vigil_paused", "gauge",
               "1 while the host is paused: it is sent nothing and its figures stay as they were.",
               [](const HostFigures& host) { return std::uint64_t{host.paused}; });
    return out;
}

}  // namespace vigil
