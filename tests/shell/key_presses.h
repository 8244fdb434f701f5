#pragma once
// Keys as the keyboard gives them, in the window in front, for the shell's offscreen tests:
// they go in through the window system's path, so the widget holding that window's focus
// takes them — which has to be the control the model says has it.

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"
#include "tests/support/screen_input.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace zentra::test {

inline QWidget* focusedWidget()
{
    TCustomForm* active = Screen()->ActiveForm();
    TWinControl* control = active ? active->ActiveControl() : nullptr;
    return control && control->Peer() ? control->Peer()->Widget() : nullptr;
}

inline void press(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = focusedWidget();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
    ASSERT_NO_FATAL_FAILURE(screen::Key(target, key, modifiers, text));
}

inline void type(const QString& text)
{
    for (const QChar c : text) {
        const Qt::Key key = c == u' '                                   ? Qt::Key_Space
                            : c.isLetterOrNumber() && c.unicode() < 128 ? Qt::Key(c.toUpper().unicode())
                                                                        : Qt::Key_unknown;
        press(key, QString(c));
    }
}

}  // namespace zentra::test
