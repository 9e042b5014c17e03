#include "MainForm/HistoryCheck.h"

namespace vigil {
namespace {

// Whether c can stand in a host name or an address as the address cell
// holds it: letters, digits, any byte of a UTF-8 character, and the marks
// of names, IPv6 addresses, their zones and brackets.
bool HostNameChar(char c)
{
    constexpr std::string_view Marks = ".-_:%[]";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           static_cast<unsigned char>(c) >= 0x80 || Marks.find(c) != std::string_view::npos;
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
