#include "MainForm/HostStateChanges.h"

#include "MainForm/AlarmNotice.h"
#include "MainForm/MonitorTable.h"

namespace vigil {

HostEvent MakeHostEvent(const MonitorTable& table, int row, HostEvent::Kind kind, std::string reason,
                        std::string address)
{
    using T = MonitorTable;
    return {kind,
            std::move(address),
            std::move(reason),
            table.Text(T::LocationCol, row),
            table.Text(T::DescriptionCol, row),
            table.Text(T::CommentCol, row),
            table.Text(T::DateCol, row)};
}

AlarmNotice MakeRecoveryNotice(const HostEvent& event)
{
    AlarmNotice notice{event.address, std::string(RecoveryReason) + ": " + event.address, {}};
    for (const std::string* text : {&event.location, &event.description, &event.comment}) {
        if (text->empty()) continue;
        if (!notice.body.empty()) notice.body += '\n';
        notice.body += *text;
    }
    return notice;
}

bool HostStateChanges::Alarmed(std::uint64_t host, const std::string& address)
{
    return down_.emplace(host, address).second;
}

std::optional<std::string> HostStateChanges::Answered(std::uint64_t host)
{
    const auto found = down_.find(host);
    if (found == down_.end()) return std::nullopt;
    std::string address = std::move(found->second);
    down_.erase(found);
    return address;
}

}  // namespace vigil
