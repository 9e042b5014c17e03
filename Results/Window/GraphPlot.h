#pragma once

#include "Results/PlotPicture.h"

#include <QColor>
#include <QWidget>

namespace vigil {

// The plot of one host: time along the bottom, round-trip time up the
// side; per pixel column a light band from the least minimum to the
// greatest maximum and a dark line at the median; loss as a strip along the
// bottom; outages as a shaded background. It asks for zooming and panning;
// the window decides.
class GraphPlot : public QWidget {
    Q_OBJECT
public:
    static constexpr int LeftMargin = 56;
    static constexpr int RightMargin = 12;
    static constexpr int TopMargin = 10;
    static constexpr int BottomMargin = 22;
    static constexpr int LossStripHeight = 6;

    explicit GraphPlot(QWidget* parent = nullptr);

    void SetPicture(PlotPicture picture);
    const PlotPicture& Picture() const { return picture_; }
    // The columns a picture needs now.
    int PlotWidth() const;
    // Where the columns are drawn.
    QRect PlotRect() const;
    // The x of a column and the y of a round-trip time, in widget coordinates.
    int ColumnX(int column) const { return PlotRect().left() + column; }
    int TimeY(std::int64_t us) const;

    // The strip's colour for a column's share of lost requests (0 to 1).
    static QColor LossColor(double loss);
    static QColor OutageColor();
    // The band and the median, from the palette.
    QColor BandColor() const;
    QColor MedianColor() const;

signals:
    // steps > 0 zooms in around fraction (0 left, 1 right) of the range.
    void zoomAsked(double steps, double fraction);
    // The range moves by fraction of its span, later for a positive one.
    void panAsked(double fraction);
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PlotPicture picture_;
    std::optional<int> dragX_;

    // Columns from the plot's left edge to the moment, clamped to the plot.
    double ColumnsTo(std::int64_t ms) const;
    int XOf(std::int64_t ms) const;
    void PaintOutages(QPainter& painter) const;
    void PaintScale(QPainter& painter) const;
    void PaintColumns(QPainter& painter) const;
    void PaintLoss(QPainter& painter) const;
    void PaintTicks(QPainter& painter) const;
    void ShowColumnTip(const QPoint& at);
};

}  // namespace vigil
