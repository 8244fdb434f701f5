#include "builtins/forms/clipboard_active.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>

namespace zentra {

namespace {

// The property inspector's grid, which takes a pasted text into its current cell as if
// typed (the inspected element takes it at once).
QTableWidget* propertyGrid(QWidget* focus)
{
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (auto* grid = qobject_cast<QTableWidget*>(w); grid && grid->objectName() == u"PropertyGrid")
            return grid;
    return nullptr;
}

QLineEdit* lineEditOf(QWidget* focus)
{
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return line;
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->lineEdit();
    return nullptr;
}

// A value cell of the grid: the current one, in the value column.
QTableWidgetItem* valueCell(QTableWidget& grid)
{
    const int row = grid.currentRow();
    return row >= 0 ? grid.item(row, 1) : nullptr;
}

}  // namespace

void CopyToClipboardActive()
{
    QWidget* focus = QApplication::focusWidget();
    // An open cell editor of the grid is an edit control: its selection is what is copied.
    if (QLineEdit* line = lineEditOf(focus)) {
        line->copy();  // a password's text is never copied
    } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        text->copy();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        plain->copy();
    } else if (QTableWidget* grid = propertyGrid(focus)) {
        if (QTableWidgetItem* cell = valueCell(*grid))
            QApplication::clipboard()->setText(cell->text());
    }
}

void PasteFromClipboardActive()
{
    QWidget* focus = QApplication::focusWidget();
    if (QLineEdit* line = lineEditOf(focus)) {
        line->paste();  // a read-only edit stays as it is
    } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        text->paste();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        plain->paste();
    } else if (QTableWidget* grid = propertyGrid(focus)) {
        QTableWidgetItem* cell = valueCell(*grid);
        if (cell && (cell->flags() & Qt::ItemIsEditable))
            cell->setText(QApplication::clipboard()->text());
    }
}

}  // namespace zentra
