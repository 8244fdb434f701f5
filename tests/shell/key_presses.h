#pragma once
// Keys as the keyboard gives them, to the focused control of the window in front, for the
// shell's offscreen tests (the offscreen platform activates no window: the model says
// which one is in front and which control has its focus).

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"

#include <QApplication>
#include <QKeyEvent>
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
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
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
