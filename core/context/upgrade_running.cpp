/*
 * Keeps one process-wide atomic flag. Each scope sets it and later restores the value it found, so
 * a nested scope's end leaves it set.
 */
#include "core/context/upgrade_running.h"

#include <atomic>

namespace zentra {

namespace {

std::atomic<bool> g_upgradeRunning{false};

}  // namespace

bool UpgradeRunning()
{
    return g_upgradeRunning.load();
}

UpgradeRunningScope::UpgradeRunningScope() : m_previous(g_upgradeRunning.exchange(true)) {}

UpgradeRunningScope::~UpgradeRunningScope()
{
    g_upgradeRunning.store(m_previous);
}

}  // namespace zentra
