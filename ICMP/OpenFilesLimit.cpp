/*
 * Works out how many descriptors a sweep needs from those open now, the planned connections and a
 * fixed reserve. It raises the soft limit toward that number within the hard limit, and returns a
 * message for the user when the limit still falls short.
 */
#include "ICMP/OpenFilesLimit.h"

#include <filesystem>
#include <iterator>
#include <sys/resource.h>

namespace vigil {
namespace {

// Descriptors the program opens later for itself: files saved, the name
// lookups' sockets, the desktop's connections.
constexpr rlim_t Reserve = 64;

rlim_t OpenDescriptors()
{
    std::error_code failed;
    const std::filesystem::directory_iterator open("/proc/self/fd", failed);
    // Counts the entries of /proc/self/fd; if the directory cannot be opened, the count is 0.
    return failed ? 0 : static_cast<rlim_t>(std::distance(open, std::filesystem::directory_iterator()));
}

}  // namespace

std::optional<std::string> RaiseOpenFilesLimit(int connections)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    const rlim_t needed = OpenDescriptors() + static_cast<rlim_t>(connections) + Reserve;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        // Example: 10 open and 2000 connections need 2074; with soft 1024 and hard 4096 the soft
        // limit becomes 2074, but with hard 1024 it stays and the message is returned.
        const rlim_t raised = limit.rlim_max == RLIM_INFINITY ? needed : std::min(limit.rlim_max, needed);
        if (raised > limit.rlim_cur) {
            limit.rlim_cur = raised;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed) return std::nullopt;
    return "Vigil: the open-files limit of " + std::to_string(limit.rlim_cur) + " leaves too little room for " +
           std::to_string(connections) + " TCP hosts in one sweep; raise the hard limit (ulimit -Hn) to " +
           std::to_string(needed) + " or more, or some TCP hosts will fail";
}

}  // namespace vigil
