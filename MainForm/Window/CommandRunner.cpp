/*
 * Wraps EventCommand for the window: Run starts a host event's command and acts on the outcome. A
 * started command with a pidfd gets a QSocketNotifier, a child of the runner, that reports its end
 * through Ended. One without a pidfd starts reaper_, which calls ReapUnwatched every 200 ms.
 */
#include "MainForm/Window/CommandRunner.h"

#include "Common/Window/MessageBoxes.h"

#include <QSocketNotifier>

#include <cstdio>

namespace vigil {

CommandRunner::CommandRunner(QObject* parent) : QObject(parent)
{
    reaper_.setInterval(200);
    connect(&reaper_, &QTimer::timeout, this, [this] {
        // Polling stops the first time ReapUnwatched returns false; a later start without a
        // descriptor starts it again.
        if (!command_.ReapUnwatched()) reaper_.stop();
    });
}

CommandRunner::~CommandRunner()
{
    // The watchers go while their descriptors are still open.
    qDeleteAll(findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly));
}

void CommandRunner::Run(const AppliedCommand& command, const HostEvent& event)
{
    const EventCommand::Outcome outcome = command_.Run(command, event);
    switch (outcome.kind) {
    case EventCommand::Outcome::Started:
        if (outcome.pidfd >= 0)
            Watch(outcome.pidfd);
        else
            reaper_.start();
        break;
    case EventCommand::Outcome::Dropped: std::fprintf(stderr, "%s\n", outcome.message.c_str()); break;
    case EventCommand::Outcome::Refused:
    case EventCommand::Outcome::Failed:
        // An empty message reports nothing.
        if (!outcome.message.empty()) ReportError(outcome.message);
        break;
    case EventCommand::Outcome::NoCommand: break;
    }
}

void CommandRunner::Watch(int pidfd)
{
    auto* watcher = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
    connect(watcher, &QSocketNotifier::activated, this, [this, watcher, pidfd] {
        // Disabled at once so the readable descriptor does not fire again before the deferred
        // delete; Ended gets the pidfd the notifier was made for.
        watcher->setEnabled(false);
        watcher->deleteLater();
        command_.Ended(pidfd);
    });
}

}  // namespace vigil
