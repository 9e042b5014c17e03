#pragma once

#include <QObject>
#include <QPersistentModelIndex>

class QTableView;

namespace vigil {

class MonitorTable;
class TrendTip;

// Over the response time of a probed host, shows the host's trend instead
// of the view's own hint; everywhere else the view's hint stands.
class TrendTipper : public QObject {
    Q_OBJECT
public:
    TrendTipper(QTableView* view, const MonitorTable& table);

    TrendTip* Tip() const { return tip_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* view_;
    const MonitorTable& table_;
    TrendTip* tip_;
    int shownRow_ = -1;

    bool ShowTrend(const QPoint& pos, const QPoint& globalPos);
    void Hide();
};

}  // namespace vigil
