/*
 * Builds host events and recovery notices from a table row, and tracks which hosts are in alarm: a
 * host key stays in the map from its first alarm until its first answer.
 */
#include "MainForm/HostStateChanges.h"

#include "MainForm/AlarmNotice.h"
#include "MainForm/MonitorTable.h"

namespace vigil {

HostEvent MakeHostEvent(const MonitorTable& table, int row, HostEvent::Kind kind, std::string reason,
                        std::string address)
{
    using Table = MonitorTable;
    return {kind,
            std::move(address),
            std::move(reason),
            table.Text(Table::LocationCol, row),
            table.Text(Table::DescriptionCol, row),
            table.Text(Table::CommentCol, row),
            table.Text(Table::DateCol, row)};
}

AlarmNotice MakeRecoveryNotice(const HostEvent& event)
{
    return {event.address, std::string(RecoveryReason) + ": " + event.address,
            NoticeBody(event.location, event.description, event.comment)};
}

bool HostStateChanges::Alarmed(std::uint64_t host, const std::string& address)
{
    // emplace leaves an existing entry alone, so a repeated alarm returns false and keeps the
    // address of the first.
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
