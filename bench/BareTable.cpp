// The yardstick for the running program's cost: a bare QTableWidget of
// 500 x 7 cells in an 851 x 342 window whose timer writes one cell and
// moves the current cell at each tick, as a probe tick does at the least.
// Usage: bare_table INTERVAL_MS   (0: no timer, the table just stands)
#include <QApplication>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int interval = argc > 1 ? std::atoi(argv[1]) : 0;
    QTableWidget table(500, 7);
    table.setWindowTitle("Bare table");
    for (int row = 0; row < 500; ++row)
        for (int col = 0; col < 7; ++col)
            table.setItem(row, col, new QTableWidgetItem(QString("r%1c%2").arg(row).arg(col)));
    table.resize(851, 342);
    table.move(0, 420);  // below Vigil's window, which stands at the top left
    table.show();
    int tick = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const int row = tick++ % 499 + 1;
        table.item(row, 0)->setText(QString::number(tick % 1000));
        table.setCurrentCell(row, 2);
    });
    if (interval > 0) timer.start(interval);
    std::printf("pid %lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
    std::fflush(stdout);
    return app.exec();
}
