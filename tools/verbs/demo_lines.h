#pragma once
// The demo's telephone line: LINES_TREE_SETUP.INI, which gives the call attendant one line
// (simulated line 0, number 2100000000) starting at the node tree's root, and the prompts
// the demo's WAV rows name, written as short tones of their own pitch where no speech
// synthesiser is at hand.

#include "admin/application_description.h"

#include <QString>
#include <QStringList>

namespace zentra::demo {

// Writes what is missing (everything with `rewrite`) into the resource folder; returns the
// names written. Raises zentra::Exception when a file cannot be written.
QStringList WriteDemoLines(const DemoDescription& demo, const QString& resourceFolder, bool rewrite);

}  // namespace zentra::demo
