// A user's hands on a run-time form, offscreen: its fields found by table and field name,
// their editors' widgets, and keys pressed and released on the focused widget as the
// keyboard sends them.
#pragma once

#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "forms/field_source.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/peer.h"

#include <QApplication>
#include <QKeyEvent>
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
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
    return window;
}

// One key pressed and released on the focused widget: a letter comes with its text and, as
// X reports it, the key of its capital.
inline void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the focus";
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(target, &press);
    if (QWidget* still = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
        QApplication::sendEvent(still, &release);
    }
    QCoreApplication::processEvents();
}

inline void type(const QString& text)
{
    for (const QChar c : text) {
        const QChar upper = c.toUpper();
        const int code =
            upper.isLetterOrNumber() || upper.unicode() < 0x80 ? int(upper.unicode()) : int(Qt::Key_unknown);
        key(code, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }
}

// A key going down or coming up in the field, through the form's own key handling.
inline void keyInField(TEdit1& field, quint16 code, bool release)
{
    TAppMessage m{release ? TAppMessageKind::KeyUp : TAppMessageKind::KeyDown, code};
    bool handled = false;
    if (release)
        FieldKeyUp(field, m, handled);
    else
        FieldKeyDown(field, m, handled);
}

// Types into the field as a user does: it gets the focus, a key goes down, its editor takes
// the text, the key comes up (on an empty record line the keystroke adds the row).
inline void typeInto(TDForm& form, TEdit1& field, const QString& text)
{
    form.FocusField(field);
    keyInField(field, quint16(text.front().toUpper().unicode()), false);
    field.Editor()->SetText(text);
    keyInField(field, quint16(text.back().toUpper().unicode()), true);
}

// A double click of the mouse on a data row of the form's list.
inline void doubleClickRow(TDForm& form, int row)
{
    TDList* rows = FirstDataList(form);
    ASSERT_TRUE(rows && rows->Grid());
    TListGrid& grid = *rows->Grid();
    const TRect cell = grid.CellRect(1, rows->TopDataRow() + row);
    for (TAppMessageKind kind : {TAppMessageKind::MouseDown, TAppMessageKind::MouseUp, TAppMessageKind::MouseDblClick,
                                 TAppMessageKind::MouseUp}) {
        TAppMessage m;
        m.Kind = kind;
        m.Target = &grid;
        m.X = (cell.Left + cell.Right) / 2;
        m.Y = (cell.Top + cell.Bottom) / 2;
        DeliverInput(m);
    }
}

}  // namespace zentra::test
