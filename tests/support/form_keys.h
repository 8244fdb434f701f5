// A user's hands on a run-time form, offscreen: its fields found by table and field name,
// their editors' widgets, clicks into them and keys through the window system's path
// (screen_input.h), so the field a user cannot click or that takes no keys shows itself.
#pragma once

#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/ui/peer.h"
#include "tests/support/screen_input.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace zentra::test {

// The form's field of `table`.`name`; `line` names a detail line's field (-1 the header's).
inline TEdit1* fieldOf(TDForm& form, const QString& table, const QString& name, int line = -1)
{
    for (TEdit1* field : form.DataFields())
        if (field->Source().TableName == table && field->Source().FieldName == name
            && field->Source().LineNumber == line)
            return field;
    return nullptr;
}

inline QWidget* widgetOf(const TControl* control)
{
    return control && control->Peer() ? control->Peer()->Widget() : nullptr;
}

inline QWidget* editorOf(const TEdit1* field)
{
    return field ? widgetOf(field->EditorControl()) : nullptr;
}

// The window of a form opened in the demo client, sized as a user's screen, shown and made
// the active one, so keys reach it; none when the form shows nothing.
inline QWidget* showFormWindow(const TDForm* form)
{
    QWidget* shown = widgetOf(form);
    if (!shown)
        return nullptr;
    QWidget* window = shown->window();
    window->resize(1280, 800);
    return screen::nativeWindowOf(window) ? window : nullptr;
}

// The key a character comes from: a letter with the key of its capital, as X reports it,
// a line break with Enter.
inline int keyOf(QChar c)
{
    if (c == u'\n')
        return Qt::Key_Return;
    const QChar upper = c.toUpper();
    return upper.isLetterOrNumber() || upper.unicode() < 0x80 ? int(upper.unicode()) : int(Qt::Key_unknown);
}

// One key pressed and released in the window in front; the widget holding its focus gets it.
inline void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the focus";
    screen::Key(target, code, modifiers, text);
}

inline void type(const QString& text)
{
    for (const QChar c : text)
        ASSERT_NO_FATAL_FAILURE(key(keyOf(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier,
                                    c == u'\n' ? QStringLiteral("\r") : QString(c)));
}

// A key going down or coming up in the field, as when it is held: the field's editor has to
// hold the focus (a click into it gives it).
inline void keyInField(TEdit1& field, quint16 code, bool release)
{
    QWidget* editor = editorOf(&field);
    ASSERT_NE(editor, nullptr) << "the field shows no editor";
    QWindow* window = screen::nativeWindowOf(editor);
    ASSERT_NE(window, nullptr);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && (focused == editor || editor->isAncestorOf(focused))) << "the field has not the focus";
    QTest::sendKeyEvent(release ? QTest::Release : QTest::Press, window, Qt::Key(code), QString(), Qt::NoModifier);
    QCoreApplication::processEvents();
}

// A click of the mouse into the field, as a user moves there: the field has to take the
// focus from it (a field the form refuses to leave keeps it, and the click then fails).
inline void clickInto(TEdit1& field)
{
    QWidget* editor = editorOf(&field);
    ASSERT_NE(editor, nullptr) << "the field shows no editor";
    ASSERT_NO_FATAL_FAILURE(screen::Click(editor));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && (focused == editor || editor->isAncestorOf(focused)))
        << "a click into the field gave it no focus";
}

// Types into the field as a user does: a click into it takes the focus, Ctrl+A selects what
// it holds and the keys type the text over it (on an empty record line the first keystroke
// adds the row).
inline void typeInto(TDForm& /*form*/, TEdit1& field, const QString& text)
{
    ASSERT_NO_FATAL_FAILURE(clickInto(field));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_A, Qt::ControlModifier));
    ASSERT_NO_FATAL_FAILURE(type(text));
}

// A double click of the mouse on a data row of the form's list.
inline void doubleClickRow(TDForm& form, int row)
{
    TDList* rows = FirstDataList(form);
    ASSERT_TRUE(rows && rows->Grid());
    TListGrid& grid = *rows->Grid();
    const TRect cell = grid.CellRect(1, rows->TopDataRow() + row);
    screen::DoubleClick(widgetOf(&grid), QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
}

}  // namespace zentra::test
