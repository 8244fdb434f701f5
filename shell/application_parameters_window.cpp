/*
 * Shows the application's settings as a table and writes each accepted edit straight into the
 * application object. fill makes one table row per inspector row and picks its editor: the cell
 * itself, a combo box, or a button that opens a dialog. Typed and picked values go through apply,
 * colours and fonts through editByDialog, and both then show the setting again as it now stands.
 * Since writing a cell also raises itemChanged, m_filling is set around the window's own writes so
 * that they are not taken for edits. Closing first commits an open cell editor and then ends the
 * design session.
 */
#include "shell/application_parameters_window.h"

#include "application/appl.h"
#include "application/appl_inspector.h"
#include "core/config/appl_settings.h"
#include "platform/base/exception_message.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zentra {

namespace {

// The QPointer turns null by itself when the window is destroyed, which WA_DeleteOnClose brings
// about on closing. The next open therefore builds a fresh window instead of using a dangling
// pointer.
QPointer<ApplicationParametersWindow>& openWindow()
{
    static QPointer<ApplicationParametersWindow> window;
    return window;
}

bool editedAsText(InspectorEdit edit)
{
    return edit == InspectorEdit::Text || edit == InspectorEdit::Number;
}

// Enter applies the typed cell at the key, as Tab and leaving the cell do: Qt's own delegate
// only queues that commit, so a close or a script that follows the key in the same turn of
// the event loop would still see the old setting.
class CommitOnEnterDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only a QLineEdit editor is treated this way; other editors and keys go to the base class.
    // commitData must come before closeEditor, because the text is read from the editor that
    // closing takes away. Returning true keeps the base class from handling the same key again.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (auto* editor = qobject_cast<QLineEdit*>(object);
                editor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// Colours are kept as 0x00BBGGRR.
QColor colourOf(qint32 value)
{
    // Red sits in the lowest byte: 0x000080FF gives red 255, green 128 and blue 0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The reverse of colourOf; the alpha of the colour is dropped.
qint32 valueOf(const QColor& colour)
{
    return qint32(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

QFont qFontOf(const ApplFont& font)
{
    // QFont needs a point size above zero, so a kept size of zero or less is shown as 8.
    QFont shown(font.Name, font.Size > 0 ? font.Size : 8);
    shown.setBold(font.Bold);
    shown.setItalic(font.Italic);
    shown.setUnderline(font.Underline);
    shown.setStrikeOut(font.StrikeOut);
    return shown;
}

// The chosen font over the kept one: its colour and the tool bar switch are no part of the
// font dialog and stay; the height is the size in pixels at 96 dots an inch.
void takeFont(ApplFont& kept, const QFont& chosen)
{
    kept.Name = chosen.family();
    // A QFont that was set in pixels reports a point size of -1; the kept size and height then
    // stay as they are.
    if (chosen.pointSize() > 0) {
        kept.Size = chosen.pointSize();
        // Adding 36, half of 72, rounds to the nearest pixel: 10 points give (960 + 36) / 72 = 13,
        // kept as -13.
        kept.Height = -((kept.Size * 96 + 36) / 72);
    }
    kept.Bold = chosen.bold();
    kept.Italic = chosen.italic();
    kept.Underline = chosen.underline();
    kept.StrikeOut = chosen.strikeOut();
}

}  // namespace

ApplicationParametersWindow::ApplicationParametersWindow(TDAppl& appl) : m_appl(appl)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Application Parameters"));
    setObjectName(QStringLiteral("ApplicationParameters"));
    m_table = new QTableWidget(this);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    m_table->setItemDelegate(new CommitOnEnterDelegate(m_table));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_table);
    resize(460, 640);
    fill();
    // Connected after fill, and guarded by m_filling for later writes by the window itself. Column
    // 0 holds the labels and is never applied.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling && item->column() == 1)
            apply(item->row(), item->text());
    });
}

// The table row number is the position in ApplicationInspectorRows, and apply and the dialog
// methods use it to find the row again. It is not the same thing as row.Index, which is what
// ApplyApplicationInspector takes.
void ApplicationParametersWindow::fill()
{
    m_filling = true;
    const QList<ApplInspectorRow>& rows = ApplicationInspectorRows();
    m_table->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const ApplInspectorRow& row = rows[i];
        auto* label = new QTableWidgetItem(row.Label);
        label->setFlags(label->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(i, 0, label);
        auto* value = new QTableWidgetItem(row.Value(m_appl));
        if (!editedAsText(row.Edit))
            value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(i, 1, value);
        if (row.Edit == InspectorEdit::PickList) {
            auto* pick = new QComboBox(m_table);
            pick->addItems(InspectorPickItems());
            pick->setCurrentText(row.Value(m_appl));
            connect(pick, &QComboBox::currentTextChanged, this, [this, i](const QString& text) {
                if (!m_filling)
                    apply(i, text);
            });
            m_table->setCellWidget(i, 1, pick);
        } else if (row.Edit == InspectorEdit::Colour || row.Edit == InspectorEdit::Font) {
            // The row's own editor, as in the form inspector: its dialog behind a button.
            auto* edit = new QPushButton(m_table);
            edit->setObjectName(QStringLiteral("edit:") + row.Label);
            connect(edit, &QPushButton::clicked, this, [this, i] { editByDialog(i); });
            m_table->setCellWidget(i, 1, edit);
            // The button must already be in the cell, because showDialogValue fetches it through
            // cellWidget and returns without doing anything when it finds none.
            showDialogValue(i);
        }
    }
    m_table->resizeColumnToContents(0);
    m_filling = false;
}

void ApplicationParametersWindow::apply(int tableRow, const QString& text)
{
    const QList<ApplInspectorRow>& rows = ApplicationInspectorRows();
    if (tableRow < 0 || tableRow >= int(rows.size()))
        return;
    const ApplInspectorRow& row = rows[tableRow];
    try {
        // The callback ignores its argument and answers with the text of the edit. If the call
        // raises, the next line is skipped and the error goes to the user message service, when
        // there is one.
        ApplyApplicationInspector(m_appl, row.Index, [&](int) { return text; });
        m_changed = true;
    } catch (const std::exception& e) {
        if (m_appl.Services.ShowUserMessage)
            m_appl.Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
    // The cell shows what the setting now holds (a text that is no number kept the old one).
    m_filling = true;
    if (QTableWidgetItem* item = m_table->item(tableRow, 1))
        item->setText(row.Value(m_appl));
    m_filling = false;
}

// Callers hold m_filling while this runs: setText raises itemChanged, which would otherwise send
// the displayed text back through apply.
void ApplicationParametersWindow::showDialogValue(int tableRow)
{
    const ApplInspectorRow& row = ApplicationInspectorRows()[tableRow];
    auto* edit = qobject_cast<QPushButton*>(m_table->cellWidget(tableRow, 1));
    if (!edit)
        return;
    if (QTableWidgetItem* item = m_table->item(tableRow, 1))
        item->setText(row.Value(m_appl));
    if (row.Edit == InspectorEdit::Colour) {
        QPixmap swatch(16, 16);
        swatch.fill(colourOf(row.Value(m_appl).toInt()));
        edit->setIcon(QIcon(swatch));
        edit->setText(QStringLiteral("..."));
    } else {
        edit->setFont(qFontOf(row.FontOf(m_appl)));
        edit->setText(row.Value(m_appl) + QStringLiteral(" ..."));
    }
}

// Writes the setting directly through SetNumber or the reference from FontOf, without going
// through apply. A cancelled colour dialog returns an invalid colour and a cancelled font dialog
// clears ok; either way the setting and m_changed stay untouched.
void ApplicationParametersWindow::editByDialog(int tableRow)
{
    const ApplInspectorRow& row = ApplicationInspectorRows()[tableRow];
    if (row.Edit == InspectorEdit::Colour) {
        const QColor chosen = QColorDialog::getColor(colourOf(row.Value(m_appl).toInt()), this, row.Label);
        if (!chosen.isValid())
            return;
        row.SetNumber(m_appl, valueOf(chosen));
    } else {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, qFontOf(row.FontOf(m_appl)), this, row.Label);
        if (!ok)
            return;
        takeFont(row.FontOf(m_appl), chosen);
    }
    m_changed = true;
    m_filling = true;
    showDialogValue(tableRow);
    m_filling = false;
}

int ApplicationParametersWindow::RowOf(const QString& label) const
{
    for (int i = 0; i < m_table->rowCount(); ++i)
        if (m_table->item(i, 0) && m_table->item(i, 0)->text() == label)
            return i;
    return -1;
}

void ApplicationParametersWindow::closeEvent(QCloseEvent* event)
{
    // A cell still being typed in applies first.
    if (QWidget* editor = m_table->focusWidget(); editor && editor != m_table)
        m_table->setFocus();
    // An exception must not leave a Qt event handler, so it is caught and shown here; the window
    // closes regardless.
    try {
        m_appl.DesignApplication(false);
    } catch (const std::exception& e) {
        if (m_appl.Services.ShowUserMessage)
            m_appl.Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
    event->accept();
}

ApplicationParametersWindow* OpenApplicationParameters(TDAppl& appl)
{
    QPointer<ApplicationParametersWindow>& window = openWindow();
    if (!window)
        window = new ApplicationParametersWindow(appl);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

ApplicationParametersWindow* OpenedApplicationParameters()
{
    return openWindow();
}

}  // namespace zentra
