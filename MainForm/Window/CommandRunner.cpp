#include "MainForm/Window/CommandRunner.h"

#include "Common/Window/MessageBoxes.h"

#include <QSocketNotifier>

#include <cstdio>

namespace vigil {

CommandRunner::CommandRunner(std::string settingsPath, QObject* parent)
    : QObject(parent), command_(std::move(settingsPath))
{
}

CommandRunner::~CommandRunner()
{
    // The watchers go while their descriptors are still open.
    qDeleteAll(findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly));
}

void CommandRunner::Run(const std::vector<std::string>& words, const HostEvent& event)
{
    const EventCommand::Outcome outcome = command_.Run(words, event);
    switch (outcome.kind) {
    case EventCommand::Outcome::Started: Watch(outcome.pidfd); break;
    case EventCommand::Outcome::Dropped: std::fprintf(stderr, "%s\n", outcome.message.c_str()); break;
    case EventCommand::Outcome::Refused:
    case EventCommand::Outcome::Failed:
        if (!outcome.message.empty()) ReportError(outcome.message);
        break;
    case EventCommand::Outcome::NoCommand: break;
    }
}

void CommandRunner::Watch(int pidfd)
{
    auto* watcher = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
    connect(watcher, &QSocketNotifier::activated, this, [this, watcher, pidfd] {
        watcher->setEnabled(false);
        watcher->deleteLater();
        command_.Ended(pidfd);
    });
}

}  // namespace vigil
