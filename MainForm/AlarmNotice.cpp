#include "MainForm/AlarmNotice.h"

#include "MainForm/MonitorTable.h"

namespace vigil {

AlarmNotice MakeAlarmNotice(const MonitorTable& table, int row, const std::string& reason)
{
    using Table = MonitorTable;
    AlarmNotice notice{table.Text(Table::AddressCol, row), reason + " " + table.Text(Table::AddressCol, row), {}};
    for (int col : {Table::LocationCol, Table::DescriptionCol, Table::CommentCol}) {
        const std::string& text = table.Text(col, row);
        if (text.empty()) continue;
        if (!notice.body.empty()) notice.body += '\n';
        notice.body += text;
    }
    return notice;
}

}  // namespace vigil
