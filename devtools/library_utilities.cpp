/*
 * Runs a typed SELECT and either shows its rows in a grid, makes a document with permissions from
 * each row, or grants permissions on documents the rows already name. The database work goes
 * through the functions of the port; the window only gathers input and loops over rows. Each
 * button runs the SQL afresh, so the grid is a preview that the two create commands never read.
 * Exceptions end a command with a message to the user.
 */
#include "devtools/library_utilities.h"

#include "core/users/user_interaction.h"
#include "platform/base/exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zentra {

namespace {

const QString kLibraryMessage = QStringLiteral("A_USERS_MESSAGE");

// Compares whole names in any letter case and takes the first match. A missing column raises, so
// callers look columns up inside their try block.
int columnOf(const LibraryRows& rows, const QString& name)
{
    for (int i = 0; i < rows.columns.size(); ++i)
        if (rows.columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw Exception(QStringLiteral("Field '%1' not found").arg(name));
}

}  // namespace

// Joins the values of the listed columns, each followed by a blank: for "NAME,CITY" a row holding
// A and B gives "A B " with the last blank kept. At most ten names are used, and an empty one ends
// the list, so "NAME,,CITY" gives only the first value. Names are not trimmed: a blank after a
// comma becomes part of the name looked up.
QString RecordDescription(const LibraryRows& rows, const QStringList& row, const QString& columnList)
{
    QString description;
    const QStringList items = columnList.split(u',');
    for (int i = 0; i < items.size() && i < 10; ++i) {
        if (items[i].isEmpty())
            break;
        description += row.value(columnOf(rows, items[i])) + u' ';
    }
    return description;
}

// Keeps a reference to the user interaction, which must therefore outlive the window.
LibraryUtilitiesWindow::LibraryUtilitiesWindow(LibraryUtilitiesPort port, UserInteraction& user, QWidget* parent)
    : QWidget(parent), m_port(std::move(port)), m_userInteraction(user)
{
    setObjectName(QStringLiteral("LibraryUtilsFrm"));
    setWindowTitle(tr("Library Utilities"));
    auto* column = new QVBoxLayout(this);
    m_sql = new QPlainTextEdit(this);
    m_sql->setObjectName(QStringLiteral("sql"));
    m_sql->setMaximumHeight(120);
    column->addWidget(m_sql);
    auto* form = new QFormLayout;
    // The label is also the object name, by which field() finds the edit; rewording a label
    // changes the name callers must pass. The check boxes work the same way with flagBox().
    const auto edit = [this, form](const char* label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(label));
        form->addRow(QString::fromLatin1(label), e);
        return e;
    };
    m_uniqueField = edit("Unique Field (from SQL)");
    m_descriptionFields = edit("Fields from SQL to form description (comma sep)");
    m_table = edit("TableName");
    m_form = edit("Form Name");
    // A port function that is not set gives an empty list, like one that raises, so the window
    // still opens.
    const auto names = [](const std::function<QStringList()>& read) {
        try {
            return read ? read() : QStringList();
        } catch (const std::exception&) {
            return QStringList();  // the box stays empty; nothing is granted to a name unknown
        }
    };
    m_user = new QComboBox(this);
    m_user->setObjectName(QStringLiteral("User Name"));
    // The blank first entry means that nobody is chosen; grantAll skips a box left on it.
    m_user->addItem(QString());
    m_user->addItems(names(m_port.users));
    form->addRow(tr("User Name"), m_user);
    m_position = new QComboBox(this);
    m_position->setObjectName(QStringLiteral("Position Name"));
    m_position->addItem(QString());
    m_position->addItems(names(m_port.positions));
    form->addRow(tr("Position Name"), m_position);
    auto* flagRow = new QHBoxLayout;
    const auto flag = [this, flagRow](const char* label) {
        auto* box = new QCheckBox(QString::fromLatin1(label), this);
        box->setObjectName(QString::fromLatin1(label));
        flagRow->addWidget(box);
        return box;
    };
    m_owner = flag("Owner");
    m_editor = flag("Editor");
    m_reader = flag("Reader");
    flagRow->addStretch();
    form->addRow(flagRow);
    column->addLayout(form);
    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* text, void (LibraryUtilitiesWindow::*command)()) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(text));
        connect(b, &QPushButton::clicked, this, command);
        buttons->addWidget(b);
    };
    button("Run SQL", &LibraryUtilitiesWindow::runSql);
    button("Create Documents and Permisions", &LibraryUtilitiesWindow::createDocumentsAndPermissions);
    button("Create Permisions to Documents", &LibraryUtilitiesWindow::createPermissionsToDocuments);
    column->addLayout(buttons);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    // Without this lower limit the header would not let runSql shrink the first column to 5
    // pixels.
    m_grid->horizontalHeader()->setMinimumSectionSize(5);
    column->addWidget(m_grid, 1);
    resize(760, 620);
}

QLineEdit* LibraryUtilitiesWindow::field(const QString& label) const
{
    return findChild<QLineEdit*>(label);
}

QCheckBox* LibraryUtilitiesWindow::flagBox(const QString& label) const
{
    return findChild<QCheckBox*>(label);
}

// Reports a failure to the user itself, so callers just return on false.
bool LibraryUtilitiesWindow::select(LibraryRows& rows)
{
    try {
        rows = m_port.select(m_sql->toPlainText());
        return true;
    } catch (const std::exception& e) {
        m_userInteraction.ShowMessage(kLibraryMessage, QString::fromUtf8(e.what()));
        return false;
    }
}

void LibraryUtilitiesWindow::runSql()
{
    LibraryRows rows;
    if (!select(rows))
        return;
    // A narrow first column, as the rows are numbered by the grid itself; the field names
    // head the others.
    m_grid->clear();
    // One column more than the SELECT has: three fields make four grid columns, and field 0 lands
    // in column 1. A failed SELECT has returned before this, leaving the earlier rows on show.
    m_grid->setColumnCount(static_cast<int>(rows.columns.size()) + 1);
    m_grid->setRowCount(static_cast<int>(rows.rows.size()));
    m_grid->setHorizontalHeaderLabels(QStringList{QString()} + rows.columns);
    m_grid->setColumnWidth(0, 5);
    for (int r = 0; r < static_cast<int>(rows.rows.size()); ++r)
        for (int c = 0; c < rows.columns.size(); ++c)
            m_grid->setItem(r, c + 1, new QTableWidgetItem(rows.rows[static_cast<std::size_t>(r)].value(c)));
}

// The order is fixed as Owner, Editor, Reader, and the port's grant has to read it that way; Owner
// and Reader ticked give "1", "0", "1".
QStringList LibraryUtilitiesWindow::flags() const
{
    QStringList flags;
    for (const QCheckBox* box : {m_owner, m_editor, m_reader})
        flags << (box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return flags;
}

// Position and user are granted in separate calls, each leaving the other name empty. With both
// boxes blank nothing is granted, though createDocumentsAndPermissions still makes its documents.
void LibraryUtilitiesWindow::grantAll(const QString& document)
{
    if (!m_position->currentText().isEmpty())
        m_port.grant(document, QString(), m_position->currentText(), flags());
    if (!m_user->currentText().isEmpty())
        m_port.grant(document, m_user->currentText(), QString(), flags());
}

void LibraryUtilitiesWindow::createDocumentsAndPermissions()
{
    LibraryRows rows;
    if (!select(rows))
        return;
    // What was made for earlier rows stays when a later one fails.
    try {
        // Looked up before the loop, so a wrong unique field stops the command before any document
        // is made.
        const int key = columnOf(rows, m_uniqueField->text());
        for (const QStringList& row : rows.rows) {
            // Built before the document, so a wrong description field raises on the first row with
            // nothing made yet.
            const QString description = RecordDescription(rows, row, m_descriptionFields->text());
            grantAll(m_port.documentFromRecord(m_table->text(), row.value(key), m_form->text(), description));
        }
    } catch (const std::exception& e) {
        m_userInteraction.ShowMessage(kLibraryMessage, QString::fromUtf8(e.what()));
    }
}

void LibraryUtilitiesWindow::createPermissionsToDocuments()
{
    LibraryRows rows;
    if (!select(rows))
        return;
    try {
        // The SELECT must return a column OV_DOC holding the document keys; without it the command
        // ends before the first grant.
        const int document = columnOf(rows, QStringLiteral("OV_DOC"));
        for (const QStringList& row : rows.rows)
            grantAll(row.value(document));
    } catch (const std::exception& e) {
        m_userInteraction.ShowMessage(kLibraryMessage, QString::fromUtf8(e.what()));
    }
}

}  // namespace zentra
