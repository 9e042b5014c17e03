#pragma once

#include "Results/GraphRange.h"
#include "Results/GraphRows.h"
#include "Results/LiveMinutes.h"
#include "Results/QueryThread.h"
#include "Results/ResultsSource.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace vigil {

class GraphPlot;

// The graph window of one host's recorded results, not modal: the range
// buttons, the plot, the figures of the shown range, its outages and the
// CSV export. The database is read on a thread of its own; the window
// paints what it has and repaints when the rows arrive.
class TGraphFrm : public QWidget {
    Q_OBJECT
public:
    explicit TGraphFrm(std::unique_ptr<ResultsSource> source, QWidget* parent = nullptr);
    ~TGraphFrm() override;

    // Shows the host typed as address (not the name Resolve shows), over the
    // range shown last, and brings the window to the front.
    void ShowHost(const std::string& address);
    const std::string& Address() const { return address_; }

    // The minute in progress comes from here; none: nothing live.
    void SetLiveMinutes(const LiveMinutes* live) { live_ = live; }
    // Whether results are being recorded, and how to turn recording on.
    // Without them, the window never tells that recording is off.
    void SetRecordingSwitch(std::function<bool()> isOn, std::function<void()> turnOn);

    GraphRange& Range() { return range_; }
    GraphPlot* Plot() const { return plot_; }
    QLabel* FiguresLine() const { return figures_; }
    QWidget* RecordingLine() const { return recordingLine_; }
    QPushButton* RecordingButton() const { return recordingButton_; }
    QTreeWidget* OutageList() const { return outageList_; }
    QPushButton* RangeButton(int preset) const { return rangeButtons_.at(static_cast<std::size_t>(preset)); }
    QCheckBox* EveryHostBox() const { return everyHost_; }
    // The results the plot shows now.
    const HostResults& Results() const { return results_; }

    // Writes the shown range as CSV to path (and its outages beside it,
    // ending in "-outages.csv"), of this host or of every host; a failure
    // shows one box. Runs on the query thread; exported() follows.
    void ExportTo(const std::string& path, bool everyHost);

    // The clock in Unix milliseconds; tests fix it.
    std::function<std::int64_t()> NowMs;

    // Handlers.
    void RangeButtonClick(int preset);
    void ExportButtonClick();
    void RecordingButtonClick();
    void OutageListDblClick(QTreeWidgetItem* item);
    void FollowTimerTimer();

signals:
    // The rows of the latest query arrived and are painted.
    void loaded();
    void exported(bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<ResultsSource> source_;
    const LiveMinutes* live_ = nullptr;
    std::function<bool()> recordingOn_;
    std::function<void()> turnRecordingOn_;
    std::string address_;
    GraphRange range_;
    HostResults results_;
    std::string message_;
    std::uint64_t asked_ = 0;
    std::int64_t askedMinute_ = 0;
    GraphPlot* plot_;
    QLabel* figures_;
    QWidget* recordingLine_;
    QPushButton* recordingButton_;
    QTreeWidget* outageList_;
    std::vector<QPushButton*> rangeButtons_;
    QCheckBox* everyHost_;
    QTimer* followTimer_;
    // Last: its thread ends before the rest goes.
    QueryThread queries_;

    QWidget* BuildButtonRow();
    QWidget* BuildRecordingLine();
    void AddKeys();
    void Zoom(double steps, double fraction);
    void Pan(double fraction);
    void ReturnToNow();
    // How much time one column of the plot spans.
    std::int64_t ColumnMs() const;
    void Reload();
    void TakeResults(std::uint64_t asked, HostResults results, std::string message);
    void Repaint();
    void FillOutageList();
    void ShowRecordingLine();
};

}  // namespace vigil
