/*
 * Keeps one visual query in step with two widgets: a tree whose check boxes pick columns, and a
 * table that lists the picked columns with their criteria. The query member is what counts: an
 * edit changes it, the widgets that no longer match are refilled from it, and then the host's
 * callback runs. Loading a view or a whole query refills the widgets without that callback. A flag
 * held during a refill keeps the widgets' own change signals from being taken for edits by the
 * user. The two free functions turn a query into lines of text and back.
 */
#include "cube/mis_query_page.h"

#include "cube/cube_view.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>

namespace zentra::cube {

MisQueryPage::MisQueryPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("queryDesign"));
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("Tables"), left));
    m_tables = new QListWidget(left);
    m_tables->setObjectName(QStringLiteral("schemaTables"));
    leftLayout->addWidget(m_tables, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = NamedButton(QStringLiteral("addTable"), QStringLiteral("Add Table"), left);
    auto* remove = NamedButton(QStringLiteral("removeTable"), QStringLiteral("Remove Table"), left);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    leftLayout->addLayout(buttons);
    m_columns = new QTreeWidget(split);
    m_columns->setObjectName(QStringLiteral("queryColumns"));
    m_columns->setHeaderLabels({QStringLiteral("Tables of the query")});
    split->addWidget(left);
    split->addWidget(m_columns);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 3);
    m_selectList = new QTableWidget(0, 2, this);
    m_selectList->setObjectName(QStringLiteral("selectList"));
    m_selectList->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("Criteria")});
    m_selectList->horizontalHeader()->setStretchLastSection(true);
    m_selectList->setColumnWidth(0, 260);
    layout->addWidget(m_selectList, 2);

    connect(m_tables, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { AddTable(item->text()); });
    connect(add, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = m_tables->currentItem())
            AddTable(item->text());
    });
    // The table of the selected node, or of the selected column's node.
    connect(remove, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* item = m_columns->currentItem();
        if (item && item->parent())
            item = item->parent();
        if (item)
            RemoveTable(item->text(0));
    });
    // Only a column leaf whose check state disagrees with the query leads to an edit; a table node
    // has no parent and is passed over. A newly checked column goes to the end of the select list
    // without criteria, and unchecking one drops its criteria with it.
    connect(m_columns, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_showing || !item->parent())
            return;
        const QString table = item->parent()->text(0);
        const QString column = item->text(0);
        const int at = m_query.ColumnIndex(table, column);
        if (item->checkState(0) == Qt::Checked && at < 0)
            m_query.columns.push_back({table, column, QString()});
        else if (item->checkState(0) != Qt::Checked && at >= 0)
            m_query.columns.erase(m_query.columns.begin() + at);
        else
            return;
        // The tree stays as it is: the item that changed is still in use.
        showSelectList();
        changed();
    });
    // A row number here is also the position in the query's columns, so the typed text goes
    // straight to that place. The table is not refilled, since that would replace the very item
    // whose signal is being handled.
    connect(m_selectList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_showing || item->column() != 1 || size_t(item->row()) >= m_query.columns.size())
            return;
        m_query.columns[size_t(item->row())].criteria = item->text();
        changed();
    });
}

void MisQueryPage::SetView(const MisSchemaView& view)
{
    m_view = view;
    m_tables->clear();
    m_tables->addItems(m_view.Tables());
    // Names picked in the old view may mean nothing in the new one, so the query starts again from
    // empty.
    m_query = {};
    showQuery();
}

void MisQueryPage::SetQuery(const VisualQuery& query)
{
    m_query = {};
    // Tables go in first because the column filter below asks the query being built whether it has
    // the column's table. A table listed twice is kept once.
    for (const QString& table : query.tables)
        if (m_view.TableOf(table) && !m_query.HasTable(table))
            m_query.tables.push_back(table);
    for (const VisualColumn& column : query.columns)
        if (m_query.HasTable(column.table) && m_view.ColumnOf(column.table, column.column))
            m_query.columns.push_back(column);
    showQuery();
}

void MisQueryPage::AddTable(const QString& table)
{
    if (!m_view.TableOf(table) || m_query.HasTable(table))
        return;
    m_query.tables.push_back(table);
    showQuery();
    changed();
}

void MisQueryPage::RemoveTable(const QString& table)
{
    if (!m_query.HasTable(table))
        return;
    std::erase(m_query.tables, table);
    // A column may only stay while its table is in the query, so both go together.
    std::erase_if(m_query.columns, [&](const VisualColumn& c) { return c.table == table; });
    showQuery();
    changed();
}

void MisQueryPage::showQuery()
{
    // Setting flags and check states on the leaves counts as a change of the item, so the fill
    // runs with the flag set and the tree's signals blocked.
    m_showing = true;
    const QSignalBlocker quiet(m_columns);
    m_columns->clear();
    for (const QString& table : m_query.tables) {
        auto* node = new QTreeWidgetItem(m_columns, {table});
        for (const QString& column : m_view.Columns(table)) {
            auto* leaf = new QTreeWidgetItem(node, {column});
            leaf->setFlags(leaf->flags() | Qt::ItemIsUserCheckable);
            leaf->setCheckState(0, m_query.ColumnIndex(table, column) >= 0 ? Qt::Checked : Qt::Unchecked);
        }
        node->setExpanded(true);
    }
    // Released before the second refill, which sets and clears the same flag for itself.
    m_showing = false;
    showSelectList();
}

void MisQueryPage::showSelectList()
{
    m_showing = true;
    m_selectList->setRowCount(int(m_query.columns.size()));
    for (int row = 0; row < int(m_query.columns.size()); ++row) {
        const VisualColumn& column = m_query.columns[size_t(row)];
        auto* name = new QTableWidgetItem(ColumnExpression(column));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_selectList->setItem(row, 0, name);
        m_selectList->setItem(row, 1, new QTableWidgetItem(column.criteria));
    }
    m_showing = false;
}

void MisQueryPage::changed()
{
    if (Changed)
        Changed();
}

QString QueryLayoutText(const VisualQuery& query)
{
    QStringList lines;
    for (const QString& table : query.tables)
        lines << QStringLiteral("T\t") + table;
    for (const VisualColumn& c : query.columns)
        lines << QStringList{QStringLiteral("C"), c.table, c.column, c.criteria}.join(u'\t');
    return lines.join(u'\n');
}

VisualQuery QueryFromLayoutText(const QString& text)
{
    VisualQuery query;
    // Lines of any other shape are skipped. Criteria that hold a tab themselves survive: a column
    // line of five parts has parts 3 and 4 joined by a tab again. Names are taken unchecked;
    // SetQuery is what drops those the view does not know.
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'\t');
        if (parts.size() == 2 && parts[0] == u"T")
            query.tables.push_back(parts[1]);
        else if (parts.size() >= 3 && parts[0] == u"C")
            query.columns.push_back({parts[1], parts[2], parts.mid(3).join(u'\t')});
    }
    return query;
}

}  // namespace zentra::cube
