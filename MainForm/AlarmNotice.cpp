#include "MainForm/AlarmNotice.h"

#include "MainForm/MonitorTable.h"

namespace vigil {

AlarmNotice MakeAlarmNotice(const MonitorTable& table, int row, const std::string& reason)
{
    using T = MonitorTable;
    AlarmNotice notice{table.Text(T::AddressCol, row), reason + " " + table.Text(T::AddressCol, row), {}};
    for (int col : {T::LocationCol, T::DescriptionCol, T::CommentCol}) {
        const std::string& text = table.Text(col, row);
        if (text.empty()) continue;
        if (!notice.body.empty()) notice.body += '\n';
        notice.body += text;
    }
    return notice;
}

}  // namespace vigil
