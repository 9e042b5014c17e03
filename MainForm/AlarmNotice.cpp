/*
 * Builds the desktop notice for an alarm from one monitor table row: the row's address, a summary
 * made of the reason, a space and the address, and a body of the row's non-empty texts.
 */
#include "MainForm/AlarmNotice.h"

#include "MainForm/MonitorTable.h"

namespace vigil {

std::string NoticeBody(const std::string& location, const std::string& description, const std::string& comment)
{
    std::string body;
    for (const std::string* text : {&location, &description, &comment}) {
        if (text->empty()) continue;
        // A newline goes only between texts, so empty ones leave no blank lines; "A", "", "C"
        // gives "A\nC".
        if (!body.empty()) body += '\n';
        body += *text;
    }
    return body;
}

AlarmNotice MakeAlarmNotice(const MonitorTable& table, int row, const std::string& reason)
{
    using Table = MonitorTable;
    const std::string& address = table.Text(Table::AddressCol, row);
    return {address, reason + " " + address,
            NoticeBody(table.Text(Table::LocationCol, row), table.Text(Table::DescriptionCol, row),
                       table.Text(Table::CommentCol, row))};
}

}  // namespace vigil
