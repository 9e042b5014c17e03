/*
 * Builds the host context menu: a Pause submenu with one action per pause length, and a Resume
 * action. Each action calls the monitor for the host keys captured when the menu was filled,
 * inside CatchAndReport, so a thrown error is reported instead of leaving the menu's handler.
 */
#include "MainForm/Window/HostMenu.h"

#include "Common/Window/MessageBoxes.h"
#include "MainForm/HostMonitor.h"

#include <QMenu>

#include <chrono>
#include <optional>
#include <utility>

namespace vigil {
namespace {

using namespace std::chrono_literals;

struct PauseLength {
    const char* caption;
    std::optional<std::chrono::minutes> length;
};

// The last entry has no length; its nullopt reaches PauseHosts as it stands.
constexpr PauseLength PauseLengths[] = {
    {"15 minutes", 15min}, {"1 hour", 1h}, {"8 hours", 8h}, {"Until resumed", std::nullopt}};

bool AnyPaused(const MonitorTable& table, const std::vector<HostKey>& hosts)
{
    for (HostKey key : hosts)
        if (const auto row = table.RowOfHost(key); row && table.Paused(*row)) return true;
    return false;
}

}  // namespace

void FillHostMenu(QMenu& menu, HostMonitor& monitor, const std::vector<HostKey>& hosts)
{
    QMenu* pause = menu.addMenu(QStringLiteral("&Pause"));
    pause->setEnabled(!hosts.empty());
    for (const PauseLength& choice : PauseLengths)
        pause->addAction(QString::fromLatin1(choice.caption), &menu, [&monitor, hosts, length = choice.length] {
            CatchAndReport([&] { monitor.PauseHosts(hosts, length); });
        });
    QAction* resume = menu.addAction(QStringLiteral("&Resume"), &menu, [&monitor, hosts] {
        CatchAndReport([&] { monitor.ResumeHosts(hosts); });
    });
    // Resume is enabled when at least one host still has a row and that row is paused. Keys no
    // longer in the table count as not paused, and an empty list leaves Resume disabled.
    resume->setEnabled(AnyPaused(monitor.Table(), hosts));
}

}  // namespace vigil
