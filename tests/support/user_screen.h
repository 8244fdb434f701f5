// The program's main window as on a user's screen: the offscreen platform's screen is small
// (800 by 800), and a window maximised to it leaves parts of the forms beyond its edge, where
// no user could click them. Scenarios driven through the window system size it first.
#pragma once

#include "application/appl.h"
#include "platform/ui/forms.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace zentra::test {

inline void SizeMainWindowAsOnAScreen(TDAppl& appl, int width = 1280, int height = 960)
{
    auto* window = dynamic_cast<TCustomForm*>(appl.MainForm.get());
    ASSERT_NE(window, nullptr) << "no main window";
    window->SetWindowState(wsNormal);
    window->SetBounds(0, 0, width, height);
    QCoreApplication::processEvents();
}

}  // namespace zentra::test
