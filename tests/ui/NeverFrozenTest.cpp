#include <QTest>
class NeverFrozenTest : public QObject { Q_OBJECT };
QTEST_MAIN(NeverFrozenTest)
#include "NeverFrozenTest.moc"
