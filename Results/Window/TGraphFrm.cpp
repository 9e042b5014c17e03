/*
 * Shows one host's recorded results in a window with a plot, a figures line, an outage list, range
 * buttons and a CSV export, all kept in step with range_. Every range change (buttons, keys, the
 * plot's zoom and pan, an outage double-click) first moves range_, then calls Reload, which asks
 * the query thread for rows, then Repaint, which paints at once from the rows already held.
 * Answers come back queued to the GUI thread and carry a counter, so only the latest query's rows
 * reach results_. While the range ends now, a half-second timer slides it along, reloading once
 * per finished minute and otherwise only repainting.
 */
#include "Results/Window/TGraphFrm.h"

#include "Common/SafeSave.h"
#include "Common/Window/MessageBoxes.h"
#include "Desktop/TextCodec.h"
#include "Results/CsvText.h"
#include "Results/PlotPicture.h"
#include "Results/RangeFigures.h"
#include "Results/Window/GraphPlot.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>

namespace vigil {
namespace {

// Index into RangeCaptions and GraphRange::PresetSpans of the span a new window opens with: entry
// 2, the "1 day" button.
constexpr int DayPreset = 2;
// One button per caption in preset order; a caption's index is the preset given to
// RangeButtonClick and PresetSpans.at. The ampersand marks the button's mnemonic and is removed
// for its accessible name.
constexpr const char* RangeCaptions[] = {"1 &hour", "6 hours", "1 &day", "1 &week", "1 &month", "1 &year"};

// Wall clock in Unix milliseconds: the default of NowMs, and the clock the first range is built
// on.
std::int64_t SystemNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Name of the outages file beside an export: a trailing ".csv" is replaced, so "host.csv" gives
// "host-outages.csv", while "host.txt" gets the suffix appended and gives "host.txt-outages.csv".
std::string OutagesPath(const std::string& path)
{
    const std::string csv = ".csv";
    // The length test comes first so that path.size() - csv.size() cannot wrap around for a path
    // shorter than four characters.
    const bool endsInCsv = path.size() >= csv.size() && path.compare(path.size() - csv.size(), csv.size(), csv) == 0;
    return (endsInCsv ? path.substr(0, path.size() - csv.size()) : path) + "-outages.csv";
}

}  // namespace

// range_ starts as the day preset ending at the wall clock; ShowHost later moves it along with
// NowMs before the first query.
TGraphFrm::TGraphFrm(std::unique_ptr<ResultsSource> source, QWidget* parent)
    : QWidget(parent, Qt::Window),
      NowMs(SystemNowMs),
      source_(std::move(source)),
      range_(GraphRange::PresetSpans[DayPreset], SystemNowMs()),
      plot_(new GraphPlot(this)),
      figures_(new QLabel(this)),
      outageList_(new QTreeWidget(this)),
      followTimer_(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Vigil graph"));
    resize(860, 560);
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    figures_->setAccessibleName(QStringLiteral("Figures"));
    // A new text never lays the window out again (nor repaints it whole).
    figures_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // With the Ignored width policy, this keeps one line's height reserved even while the text is
    // empty, as it is while a message shows.
    figures_->setMinimumHeight(figures_->sizeHint().height());
    outageList_->setHeaderLabels({QStringLiteral("Began"), QStringLiteral("Ended"), QStringLiteral("Duration"),
                                  QStringLiteral("Reason")});
    outageList_->setRootIsDecorated(false);
    outageList_->setFixedHeight(120);
    outageList_->setAccessibleName(QStringLiteral("Outages"));
    // The double-clicked row's index is looked up in results_.outages, so the list must keep that
    // vector's order.
    connect(outageList_, &QTreeWidget::itemDoubleClicked, this, &TGraphFrm::OutageListDblClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildButtonRow());
    layout->addWidget(BuildRecordingLine());
    // Stretch 1: the plot takes all spare height, the other rows keep their own.
    layout->addWidget(plot_, 1);
    layout->addWidget(figures_);
    layout->addWidget(outageList_);
    connect(plot_, &GraphPlot::zoomAsked, this, &TGraphFrm::Zoom);
    connect(plot_, &GraphPlot::panAsked, this, &TGraphFrm::Pan);
    // A new width is redrawn from the rows already held, without a new query.
    connect(plot_, &GraphPlot::resized, this, &TGraphFrm::Repaint);
    AddKeys();
    // The range ending now follows the results, at most twice a second.
    followTimer_->setInterval(500);
    connect(followTimer_, &QTimer::timeout, this, &TGraphFrm::FollowTimerTimer);
}

TGraphFrm::~TGraphFrm() = default;

// Stores the buttons in rangeButtons_ in caption order so RangeButton(preset) finds them; the
// stretch pushes the Every host box and the export button to the right.
QWidget* TGraphFrm::BuildButtonRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int preset = 0; preset < static_cast<int>(std::size(RangeCaptions)); ++preset) {
        auto* button = new QPushButton(QString::fromUtf8(RangeCaptions[preset]), row);
        button->setAccessibleName(button->text().remove(QLatin1Char('&')));
        // preset is captured by value, so each button keeps its own index.
        connect(button, &QPushButton::clicked, this, [this, preset] { RangeButtonClick(preset); });
        layout->addWidget(button);
        rangeButtons_.push_back(button);
    }
    layout->addStretch(1);
    everyHost_ = new QCheckBox(QStringLiteral("Every host"), row);
    everyHost_->setToolTip(QStringLiteral("Export every host of Vigil.db for the shown range"));
    layout->addWidget(everyHost_);
    auto* exportButton = new QPushButton(QStringLiteral("&Export CSV..."), row);
    connect(exportButton, &QPushButton::clicked, this, &TGraphFrm::ExportButtonClick);
    layout->addWidget(exportButton);
    return row;
}

// Hidden at first; ShowRecordingLine decides when it shows.
QWidget* TGraphFrm::BuildRecordingLine()
{
    recordingLine_ = new QWidget(this);
    auto* layout = new QHBoxLayout(recordingLine_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Recording is off: turn on Keep results in Vigil.db"), recordingLine_));
    recordingButton_ = new QPushButton(QStringLiteral("Turn &on"), recordingLine_);
    connect(recordingButton_, &QPushButton::clicked, this, &TGraphFrm::RecordingButtonClick);
    layout->addWidget(recordingButton_);
    layout->addStretch(1);
    recordingLine_->hide();
    return recordingLine_;
}

// Window-wide shortcuts: Home goes back to now, plus and equal both zoom by +1 step about the
// middle (fraction 0.5), since plus is typed with shift on many layouts; minus zooms by -1, and
// the arrows pan by -0.25 or 0.25.
void TGraphFrm::AddKeys()
{
    const auto key = [this](QKeySequence keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_Home), [this] { ReturnToNow(); });
    key(QKeySequence(Qt::Key_Plus), [this] { Zoom(1, 0.5); });
    key(QKeySequence(Qt::Key_Equal), [this] { Zoom(1, 0.5); });
    key(QKeySequence(Qt::Key_Minus), [this] { Zoom(-1, 0.5); });
    key(QKeySequence(Qt::Key_Left), [this] { Pan(-0.25); });
    key(QKeySequence(Qt::Key_Right), [this] { Pan(0.25); });
}

// Rechecks the line at once so it matches the new switch without waiting for the timer.
void TGraphFrm::SetRecordingSwitch(std::function<bool()> isOn, std::function<void()> turnOn)
{
    recordingOn_ = std::move(isOn);
    turnRecordingOn_ = std::move(turnOn);
    ShowRecordingLine();
}

// Drops the previous host's rows and message before anything is painted, so the old host's data
// never shows under the new title; the range is followed to NowMs before Reload so the query
// covers the range as it now stands.
void TGraphFrm::ShowHost(const std::string& address)
{
    address_ = address;
    setWindowTitle(ToQString(address + " - Vigil graph"));
    results_ = {};
    message_.clear();
    range_.Follow(NowMs());
    Reload();
    Repaint();
    show();
    raise();
    activateWindow();
}

// Starts the follow timer at each showing; FollowTimerTimer stops it once the window is hidden.
void TGraphFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ShowRecordingLine();
    followTimer_->start();
}

// Like every range handler: range_ first, so Reload queries the new range, then Repaint, which
// draws the rows held so far against it until the answer arrives.
void TGraphFrm::RangeButtonClick(int preset)
{
    range_.EndNow(GraphRange::PresetSpans.at(static_cast<std::size_t>(preset)), NowMs());
    Reload();
    Repaint();
}

void TGraphFrm::Zoom(double steps, double fraction)
{
    range_.Zoom(steps, fraction, NowMs());
    Reload();
    Repaint();
}

void TGraphFrm::Pan(double fraction)
{
    range_.Pan(fraction, NowMs());
    Reload();
    Repaint();
}

void TGraphFrm::ReturnToNow()
{
    range_.ReturnToNow(NowMs());
    Reload();
    Repaint();
}

// An item outside the top level gives -1 and is ignored, as is any row past results_.outages; an
// outage with no end zooms up to now.
void TGraphFrm::OutageListDblClick(QTreeWidgetItem* item)
{
    const int index = outageList_->indexOfTopLevelItem(item);
    if (index < 0 || index >= static_cast<int>(results_.outages.size())) return;
    const OutageRow& outage = results_.outages[static_cast<std::size_t>(index)];
    range_.ZoomTo(outage.beganMs, outage.EndOr(NowMs()), NowMs());
    Reload();
    Repaint();
}

void TGraphFrm::FollowTimerTimer()
{
    // Stopping here leaves the timer off until showEvent starts it again.
    if (!isVisible()) return followTimer_->stop();
    ShowRecordingLine();
    // Only a shown host whose range ends now is slid along; a range moved into the past stays put.
    if (address_.empty() || !range_.EndsNow()) return;
    range_.Follow(NowMs());
    // A minute that ended reached the database: read it; meanwhile only
    // the minute in progress changes.
    if (NowMs() / GraphRange::MinuteMs != askedMinute_) Reload();
    Repaint();
}

// Without a host no query is made. Each query takes the next number in asked_, and the lambda
// captures address, range and column width by value, so the worker reads them as they stood when
// asked. The rows, or the exception's text, come back queued to the GUI thread for TakeResults.
void TGraphFrm::Reload()
{
    if (address_.empty()) return;
    const std::uint64_t asked = ++asked_;
    // Taken when asked, not when answered, so FollowTimerTimer compares with the minute this query
    // could already see.
    askedMinute_ = NowMs() / GraphRange::MinuteMs;
    queries_.Look([this, asked, address = address_, range = range_.Shown(), columnMs = ColumnMs()] {
        HostResults results;
        std::string message;
        try {
            results = source_->Read(address, range, columnMs);
        } catch (const std::exception& error) {
            message = error.what();
        }
        QMetaObject::invokeMethod(
            this, [this, asked, results = std::move(results), message] { TakeResults(asked, results, message); },
            Qt::QueuedConnection);
    });
}

// Span over PlotWidth, rounded down: a one-day span of 86,400,000 ms over 800 columns gives
// 108,000 ms per column.
std::int64_t TGraphFrm::ColumnMs() const
{
    return range_.Shown().SpanMs() / plot_->PlotWidth();
}

// Runs on the GUI thread and drops an answer whose number is older than asked_. A sound answer
// whose host id is 0 means the database has no such host yet, which becomes the message the plot
// shows instead of figures; loaded() is emitted only after the list and plot are filled.
void TGraphFrm::TakeResults(std::uint64_t asked, HostResults results, std::string message)
{
    if (asked != asked_) return;  // a newer query is on its way
    results_ = std::move(results);
    message_ = std::move(message);
    if (message_.empty() && results_.host.id == 0)
        message_ = "No results of " + address_ + " in Vigil.db yet";
    FillOutageList();
    Repaint();
    emit loaded();
}

void TGraphFrm::Repaint()
{
    const std::int64_t now = NowMs();
    const TimeRange range = range_.Shown();
    // A copy, so merging the live minute leaves results_ as the database gave it.
    HostResults shown{results_.host, results_.rows, results_.outages};
    // Only when live minutes are set and the range reaches now is the minute in progress merged
    // in, so it shows before it reaches the database.
    if (live_ && range.endMs >= now) shown.rows = WithLiveMinute(std::move(shown.rows), live_->MinuteInProgress(address_));
    PlotPicture picture = MakePicture(shown, range, plot_->PlotWidth(), now);
    picture.message = message_;
    plot_->SetPicture(std::move(picture));
    // While a message stands the figures line is empty and the plot shows the message instead.
    figures_->setText(message_.empty() ? ToQString(FiguresText(FiguresOf(shown.rows, shown.outages, range, now)))
                                       : QString());
}

// Rows follow results_.outages in order, which OutageListDblClick relies on. Times are cut to
// whole seconds before formatting; an ongoing outage reads "still down" and its duration runs to
// now.
void TGraphFrm::FillOutageList()
{
    outageList_->clear();
    const std::int64_t now = NowMs();
    for (const OutageRow& outage : results_.outages) {
        const std::string ended = outage.endedMs ? IsoLocalTime(*outage.endedMs / 1000) : "still down";
        auto* item = new QTreeWidgetItem(outageList_, {ToQString(IsoLocalTime(outage.beganMs / 1000)), ToQString(ended),
                                                       ToQString(DurationText(outage.EndOr(now) - outage.beganMs)),
                                                       ToQString(outage.reason)});
        item->setToolTip(0, QStringLiteral("Double-click to zoom to this outage"));
    }
    outageList_->header()->resizeSections(QHeaderView::ResizeToContents);
}

void TGraphFrm::ShowRecordingLine()
{
    // Shown only when an isOn function was given and it returns false; without a switch the line
    // stays hidden.
    recordingLine_->setVisible(recordingOn_ && !recordingOn_());
}

void TGraphFrm::RecordingButtonClick()
{
    CatchAndReport([this] {
        if (turnRecordingOn_) turnRecordingOn_();
    });
    // The line is rechecked after the turn-on, so it hides once recording reports on.
    ShowRecordingLine();
}

// Suggests "<address>.csv"; a cancelled dialog gives an empty path and nothing is exported.
void TGraphFrm::ExportButtonClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"),
                                                      ToQString(address_ + ".csv"), QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty()) ExportTo(ToUtf8(path), everyHost_->isChecked());
}

// Queued on the same query thread as Reload, with address, range, clock and column width captured
// when asked. The results file is saved before the outages file, so an exception while reading or
// saving the first one stops before the outages file. The error text comes back queued: one box,
// then exported(false); otherwise exported(true).
void TGraphFrm::ExportTo(const std::string& path, bool everyHost)
{
    queries_.Task([this, path, everyHost, address = address_, range = range_.Shown(), now = NowMs(),
                   columnMs = ColumnMs()] {
        std::string failure;
        try {
            // Every host: one HostResults per host; otherwise a list of one, so both CSV writers
            // take the same shape.
            const std::vector<HostResults> hosts = everyHost ? source_->ReadAll(range, columnMs)
                                                             : std::vector<HostResults>{source_->Read(address, range, columnMs)};
            SaveFileSafely(path, ResultsCsv(hosts, range));
            SaveFileSafely(OutagesPath(path), OutagesCsv(hosts, range, now));
        } catch (const std::exception& error) {
            failure = error.what();
        }
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                if (!failure.empty()) ShowErrorBox(failure);
                emit exported(failure.empty());
            },
            Qt::QueuedConnection);
    });
}

}  // namespace vigil
