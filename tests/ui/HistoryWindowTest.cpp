#include <QTest>
class HistoryWindowTest : public QObject { Q_OBJECT };
QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
