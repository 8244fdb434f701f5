#pragma once
// The window of a kind that stands open on the screen, for tests that drive what a menu
// item or a command opened.

#include <QApplication>
#include <QWidget>

namespace zentra::test {

// The first visible top-level window of type W; none while no such window is shown.
template <class W>
W* ShownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<W*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

}  // namespace zentra::test
