// Where a user's mouse puts the caret in the program's text fields, through the window
// system's path (screen_input.h): a click at the end of a line of a text editor, a field
// clicked and its text selected with Ctrl+A before typing over it, an item of a drop-down
// list picked from it.
#pragma once

#include "tests/support/screen_input.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace zentra::test::screen {

// A click to the right of the text of `line` (from 0) in a plain-text editor: the caret goes
// to that line's end, and the editor takes the focus.
inline void ClickLineEnd(QPlainTextEdit* editor, int line)
{
    ASSERT_NE(editor, nullptr);
    const QTextBlock block = editor->document()->findBlockByNumber(line);
    ASSERT_TRUE(block.isValid()) << "the editor has no line " << line;
    QTextCursor end(block);
    end.movePosition(QTextCursor::EndOfBlock);
    const QRect caret = editor->cursorRect(end);
    QWidget* viewport = editor->viewport();
    ASSERT_TRUE(viewport->rect().contains(QPoint(viewport->width() - 4, caret.center().y())))
        << "line " << line << " is not in sight";
    Click(viewport, QPoint(viewport->width() - 4, caret.center().y()));
    // A line longer than the editor is wide: the click lands on it, End goes to its end.
    if (caret.right() >= viewport->width() - 4)
        Key(editor, Qt::Key_End);
}

// A field clicked and its whole text selected with Ctrl+A, so what is typed next replaces it.
inline void ClickAndSelectAll(QWidget* field)
{
    Click(field);
    Key(field, Qt::Key_A, Qt::ControlModifier);
}

// The item `text` of a drop-down list chosen with the mouse: a click on the list opens it,
// the pointer goes down to the item and clicks it.
inline void Choose(QComboBox* box, const QString& text)
{
    ASSERT_NE(box, nullptr);
    const int target = box->findText(text);
    ASSERT_GE(target, 0) << "no item " << text.toStdString();
    Click(box);
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list && list->isVisible()) << "the click opened no list";
    const QModelIndex item = box->model()->index(target, box->modelColumn(), box->rootModelIndex());
    list->scrollTo(item);
    const QPoint at = list->visualRect(item).center();
    ASSERT_TRUE(list->viewport()->rect().contains(at)) << text.toStdString() << " is not in sight in the list";
    QWindow* popup = nativeWindowOf(list);
    ASSERT_NE(popup, nullptr);
    QTest::mouseMove(popup, pointInWindow(list->viewport(), at));
    Click(list->viewport(), at);
    ASSERT_FALSE(list->isVisible()) << "the list stayed open";
    ASSERT_EQ(box->currentIndex(), target) << "the click did not choose " << text.toStdString();
}

}  // namespace zentra::test::screen
