/*
 * Tells whether a history text names an address as a whole word, where letters, digits, dots and
 * hyphens count as part of a host name.
 */
#include "MainForm/AlarmLog.h"

namespace vigil {
namespace {

bool HostNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

bool HistoryNames(std::string_view history, std::string_view address)
{
    if (address.empty()) return false;
    for (auto at = history.find(address); at != std::string_view::npos; at = history.find(address, at + 1)) {
        const auto end = at + address.size();
        const bool startBounded = at == 0 || !HostNameChar(history[at - 1]);
        const bool endBounded = end == history.size() || !HostNameChar(history[end]);
        if (startBounded && endBounded) return true;
    }
    return false;
}

}  // namespace vigil
