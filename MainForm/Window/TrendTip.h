#pragma once

#include "MainForm/RecentOutcomes.h"

#include <QWidget>

namespace vigil {

// The hint over a host's response time: its recent round-trip times as a
// line, newest at the right, each failure a red mark at its place, and a
// line of figures beneath. Drawn in the palette's hint colours.
class TrendTip : public QWidget {
    Q_OBJECT
public:
    static constexpr int GraphWidth = 200;
    static constexpr int GraphHeight = 60;
    static constexpr int Margin = 4;

    explicit TrendTip(QWidget* parent = nullptr);

    void ShowAt(const RecentOutcomes& outcomes, const QPoint& globalPos);
    const QString& FiguresText() const { return figuresText_; }
    // Where the graph puts the i-th of the last Capacity probes, in the
    // widget's coordinates; the newest probe is the last one.
    int SlotX(int slot) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The outcomes and their figures as they stood when shown: each paint
    // draws these, without working the figures out again.
    RecentOutcomes outcomes_;
    TrendFigures figures_;
    QString figuresText_;

    QRect GraphArea() const;
    void DrawTrend(QPainter& painter) const;
};

// "min 1 ms, median 2 ms, max 900 ms; 96 of 100 answered".
QString TrendFiguresText(const TrendFigures& figures);

}  // namespace vigil
