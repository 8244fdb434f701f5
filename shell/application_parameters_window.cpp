#include "shell/application_parameters_window.h"

#include "application/appl.h"
#include "application/appl_inspector.h"
#include "platform/base/exception_message.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zentra {

namespace {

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
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling && item->column() == 1)
            apply(item->row(), item->text());
    });
}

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
        // Colours and fonts are kept as they are: their dialogs are not offered here.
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
