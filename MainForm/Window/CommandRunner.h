#pragma once

#include "MainForm/EventCommand.h"

#include <QObject>
#include <QTimer>

#include <string>
#include <vector>

namespace vigil {

// Runs the command of each change of a host's state beside the window's
// thread: a watcher per running command counts it out when it ends (a
// timer looks for the end of one started without a descriptor), a
// command that is refused or cannot start is told in an error box once
// the handler that asked has returned, and a dropped one in a line on
// standard error.
class CommandRunner : public QObject {
    Q_OBJECT
public:
    explicit CommandRunner(QObject* parent);
    // The commands still running are left to run.
    ~CommandRunner() override;

    void Run(const AppliedCommand& command, const HostEvent& event);
    std::size_t Running() const { return command_.Running(); }

private:
    EventCommand command_;
    QTimer reaper_;

    void Watch(int pidfd);
};

}  // namespace vigil
