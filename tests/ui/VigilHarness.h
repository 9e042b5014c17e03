#pragma once

#include "FakeEchoProbe.h"
#include "TestSupport.h"
#include "WindowTestMain.h"

#include "History/HistoryLog.h"
#include "Program/VigilApplication.h"
#include "Program/VigilWindows.h"
#include "Settings/SettingsValues.h"

#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vigil::test {

constexpr int Time = MonitorTable::TimeCol;
constexpr int Date = MonitorTable::DateCol;
constexpr int Address = MonitorTable::AddressCol;
constexpr int Location = MonitorTable::LocationCol;
constexpr int Comment = MonitorTable::CommentCol;
constexpr int Tries = MonitorTable::TriesCol;

// One row of a host list file written before start-up.
struct HostRow {
    int row;
    std::string address;
    std::string location = {};
    std::string time = {};
    std::string tries = {};
};

// The program's windows as the program builds them, over a fake probe and
// the real settings and history, working in a fresh current directory.
class VigilHarness {
public:
    static constexpr const char* Now = "01.02.2024 10:00:00";

    VigilHarness();
    ~VigilHarness();

    FakeEchoProbe probe;
    SettingsValues settings;
    HistoryLog history;

    VigilWindows& Windows() { return *windows_; }
    TMainFrm& Main() { return windows_->MainFrm; }
    MonitorTable& Table() { return windows_->MainFrm.Monitor().Table(); }
    std::string Cell(int col, int row) { return Table().Text(col, row); }

    // Files that start-up reads; write them before Show.
    void WriteHostList(const std::vector<HostRow>& rows);
    void WriteSettings(const std::function<void(SettingsValues&)>& change);
    std::string File(const std::string& name) const { return ReadFile(dir_.File(name)); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.File(name)); }
    std::filesystem::path Dir() const { return dir_.path(); }

    // Shows the main window, active, with the start-up loads done.
    void Show();

    // A command button of the main window, by its caption without the "&".
    QPushButton* Button(const QString& caption);
    void Click(const QString& caption);
    void ClickStart();
    // Makes the cell current as a click on it would.
    void ClickCell(int row, int col);
    // Types into the cell's in-place editor, key by key, then Enter.
    void TypeIntoCell(int row, int col, const QString& text);
    // Whether F2 on the current cell opens an editor.
    bool CellEditorOpens();

    // Runs the program's event loop with action as its first event, until
    // the program ends it or safetyMs pass; gives the loop's exit code.
    static constexpr int LoopTimedOut = -99;
    int RunEventLoop(const std::function<void()>& action, int safetyMs = 10000);

    // Errors that left their handler into Qt's code since the harness was
    // made (the application's last resort caught them).
    int ErrorsPastHandlers() const;

private:
    int errorsPastHandlersBefore_;
    TempDir dir_;
    std::filesystem::path previousDir_;
    std::unique_ptr<VigilWindows> windows_;
};

// Runs steps once the given window is the active modal one (a modal
// window's own event loop has the control then); afterwards closes it if
// the steps left it open.
void WhenModal(QWidget* window, std::function<void()> steps);

}  // namespace vigil::test

// A Qt Test program of the windows, under the program's own application
// object, so that errors reach its general error handler.
#define VIGIL_WINDOWS_TEST_MAIN(TestClass)                   \
    int main(int argc, char** argv)                          \
    {                                                        \
        vigil::VigilApplication app(argc, argv);             \
        TestClass test;                                      \
        return vigil::test::RunWindowTest(test, argc, argv); \
    }
