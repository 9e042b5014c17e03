#pragma once

#include <QObject>

namespace vigil::test {

// Runs a Qt Test object as every window test program does: a warning or
// critical message from Qt fails the test function it came in (and the
// program), since the running program is to print nothing on stderr.
int RunWindowTest(QObject& test, int argc, char** argv);

}  // namespace vigil::test

// A Qt Test program of windows that need no more than a QApplication.
#define VIGIL_QT_TEST_MAIN(TestClass)                            \
    int main(int argc, char** argv)                              \
    {                                                            \
        QApplication app(argc, argv);                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                 \
        TestClass test;                                          \
        return vigil::test::RunWindowTest(test, argc, argv);     \
    }
