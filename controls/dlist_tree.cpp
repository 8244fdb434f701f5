// Tree rows: a list over coded records ordered by their codes shows each record indented
// by its level, with an expander on records that have children. Collapsing a record
// runs the group's query again without its descendants (the codes that begin with its
// code and "-"); expanding brings them back.

#include "controls/dlist.h"

#include "controls/list_grid.h"
#include "controls/list_sql.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/canvas.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_text.h"

namespace zentra {

namespace {
// Pixels of indent for each level. With a text rectangle that starts at 10, a record of level 2
// has its square at 10 + 2 * 20 + 2 = 52 and its text at 52 + 9 + 4 = 65.
constexpr int kIndentStep = 20;
constexpr int kExpanderSize = 9;
}  // namespace

// Takes the tree values of page row n from the record the dataset stands on. Both are reset first,
// so a list that is no tree, or a field the rows lack, leaves -1 and an empty code instead of
// those of the record shown there before.
void TDList::fillTreeNode(int n, db::Dataset& rows)
{
    m_rowLevels[size_t(n)] = -1;
    m_rowCodes[size_t(n)].clear();
    if (!IsTree())
        return;
    try {
        if (db::Field* level = rows.findField(Tree.LevelField))
            m_rowLevels[size_t(n)] = int(level->asInteger());
        if (db::Field* code = Tree.CodeField.isEmpty() ? nullptr : rows.findField(Tree.CodeField))
            m_rowCodes[size_t(n)] = code->asString();
    } catch (const std::exception&) {
        // A level that does not read leaves the row at the top.
    }
}

int TDList::RowLevel(int row) const
{
    const int n = row - m_topDataRow;
    if (n < 0 || n >= kMaxPageRows || !RowHoldsRecord(row))
        return -1;
    // A record whose level is missing or negative counts as level 0. A result of -1 is thus kept
    // for a row off the page or without a record, and callers test the sign for that.
    return std::max(m_rowLevels[size_t(n)], 0);
}

bool TDList::RowCollapsed(int row) const
{
    // The collapsed state is kept by code and not by row, so it follows the record when the page
    // scrolls. A row without a code is never collapsed.
    const int n = row - m_topDataRow;
    return n >= 0 && n < kMaxPageRows && !m_rowCodes[size_t(n)].isEmpty()
           && Tree.Collapsed.contains(m_rowCodes[size_t(n)]);
}

bool TDList::RowIsParent(int row) const
{
    // A record has children when it is collapsed, or when the row below is deeper.
    const int level = RowLevel(row);
    // The collapsed state is asked first because the descendants of such a record are not among
    // the rows, so the row below tells nothing about them. With levels 1, 2, 2 on three rows, the
    // first is a parent and the second is not.
    return level >= 0
           && (RowCollapsed(row) || (row < m_lastRow && RowHoldsRecord(row + 1) && RowLevel(row + 1) > level));
}

// The expander's square within the first data cell's text rectangle.
static TRect expanderBox(const TRect& textRect, int level)
{
    const int x = textRect.Left + level * kIndentStep + 2;
    // The square is centred on the row's height: for a rectangle from 0 to 20 the middle is 10,
    // and the box runs from 6 up to 15.
    const int mid = (textRect.Top + textRect.Bottom) / 2;
    return Bounds(x, mid - kExpanderSize / 2, kExpanderSize, kExpanderSize);
}

bool TDList::OnExpander(int row, int x, int y) const
{
    if (!IsTree() || !m_grid || !RowIsParent(row))
        return false;
    // The cell's text rectangle as the painter makes it (list_grid.cpp).
    TRect cell = m_grid->CellRect(m_grid->FixedCols(), row);
    cell.Right -= 2;
    // A few pixels around the small square still count: it is hard to hit exactly.
    const TRect box = expanderBox(cell.Inflated(-2, 0), RowLevel(row)).Inflated(3, 3);
    // The right and bottom edges lie outside, so the square of 9 pixels with 3 more on each side
    // takes clicks over 15 by 15 pixels.
    return x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
}

// Draws the expander, if the row has one, and moves the left edge of textRect past it, so the
// caller must draw the text after this call. The rectangle stays as it was when the list is no
// tree or the row holds no record.
void TDList::DrawTreeCell(TCanvas& canvas, int row, TRect& textRect) const
{
    const int level = RowLevel(row);
    if (!IsTree() || level < 0)
        return;
    const int x = textRect.Left + level * kIndentStep + 2;
    const bool collapsed = RowCollapsed(row);
    if (RowIsParent(row)) {
        const TRect box = expanderBox(textRect, level);
        const int mid = (box.Top + box.Bottom) / 2;
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(clWhite);
        canvas.Pen()->SetColor(clGray);
        canvas.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
        canvas.Pen()->SetColor(clBlack);
        canvas.MoveTo(box.Left + 2, mid);
        canvas.LineTo(box.Right - 2, mid);
        // The upright stroke turns the minus of an expanded record into the plus of a collapsed
        // one.
        if (collapsed) {
            canvas.MoveTo(x + kExpanderSize / 2, box.Top + 2);
            canvas.LineTo(x + kExpanderSize / 2, box.Bottom - 2);
        }
    }
    // Records without children are moved as well, so the texts of one level line up.
    textRect.Left = x + kExpanderSize + 4;
}

// Orders the group's query by the code field, where it is an open TZQuery that allows it, and
// shows the first page. If the order cannot be set, the failure is only traced and the list is
// still shown.
void TDList::ShowAsTree()
{
    auto* query = dynamic_cast<TZQuery*>(Rows());
    if (IsTree() && query && query->IsOpen() && !query->WrapsFlat() && !Filters.BaseTaken) {
        if (db::Field* code = query->findField(Tree.CodeField)) {
            try {
                query->SplitSQL();
                query->SetOrderBy(sql::Bracketed(code->fieldName()));
            } catch (const std::exception& e) {
                LogTrace(QStringLiteral("the list %1 keeps its order: %2").arg(Name(), ExceptionMessage(e)));
            }
            // Navigate does nothing on rows that are not active, so a query left closed by the new
            // order is opened before the page is filled.
            if (!query->IsOpen())
                query->Activate(true);
        }
    }
    // The record numbers on the page belong to the old order and must not outlive it.
    m_recordOfRow.fill(0);
    if (m_grid)
        m_grid->SetRow(m_topDataRow);
    Navigate(list_move::First);
}

void TDList::ToggleTreeNode(int row)
{
    const int n = row - m_topDataRow;
    if (!IsTree() || n < 0 || n >= kMaxPageRows || m_rowCodes[size_t(n)].isEmpty())
        return;
    // A copy is needed: the reload below refills m_rowCodes, and this row may then hold another
    // record.
    const QString code = m_rowCodes[size_t(n)];
    if (Tree.Collapsed.contains(code))
        Tree.Collapsed.remove(code);
    else
        Tree.Collapsed.insert(code);
    ApplyColumnFilters(Filters.Extra, list_move::Reload);
}

// Adds a record one level below the current one. The parent is read by its key, the new code is
// made from the parent's code and the next number, and the insert is run. Any failure on the way
// ends in the one handler, which keeps the text in m_editError, tells the user through the form
// and returns false.
bool TDList::InsertTreeChild()
{
    TDataPanel* group = Group();
    if (!IsTree() || !group || !m_grid)
        return false;
    TZThread* session = group->Host().Session();
    try {
        const list_sql::Target target = list_sql::UniqueTarget(*group);
        const TSTable* table = target.schema ? target.schema->FindTable(Tree.Table) : nullptr;
        if (!table)
            throw Exception(QStringLiteral("The schema has no table %1").arg(Tree.Table));
        // Field names cannot be bound as parameters, so they enter the statement's text through
        // this check, while values go in as parameters.
        const auto name = [&](const QString& field) { return list_sql::CheckedField(*table, field); };
        const QString key = KeyOfRow(m_cursorRow);
        if (key.isEmpty())
            throw Exception(QStringLiteral("The current row holds no record"));
        const QStringList parent = list_sql::SelectFirst(
            session,
            {QStringLiteral("SELECT TOP 1 %1, %2 FROM %3 WHERE (%4 = ?)")
                 .arg(name(Tree.LevelField), name(Tree.CodeField), sql::Bracketed(table->name), name(target.key))},
            {key});
        if (parent.size() < 2)
            throw Exception(QStringLiteral("The record %1 is not in %2").arg(key, table->name));
        const int level = int(parent[0].toLongLong()) + 1;
        // Child numbers run over the whole level.
        const QStringList highest =
            list_sql::SelectFirst(session,
                                  {QStringLiteral("SELECT TOP 1 %1 FROM %2 WHERE (%3 = ?) ORDER BY %1 DESC")
                                       .arg(name(Tree.CodeField), sql::Bracketed(table->name), name(Tree.LevelField))},
                                  {QString::number(level)});
        // A parent with code "2" gives a code that starts with "2-", the prefix by which
        // collapsing finds descendants. When the level has no records yet, highest is empty and
        // value(0) passes an empty string.
        const QString code = parent[1] + u'-' + list_sql::NextTreeNumber(highest.value(0));
        QList<QPair<QString, list_sql::BoundValue>> values{{Tree.LevelField, {QString::number(level), false}},
                                                           {Tree.CodeField, {code, false}}};
        if (!Tree.FlagField.isEmpty())
            values.append({Tree.FlagField, {QStringLiteral("0"), false}});
        // Grid column 0 is not a data column, so grid column 1 stands for Columns[0].
        const int col = m_grid->Col() - 1;
        if (col >= 0 && col < ColCount()) {
            const QString shown = Desc.Columns[size_t(col)].DataField;
            // The tree's own fields already have values above; naming one again would put the same
            // column into the insert twice.
            const bool taken = shown.compare(Tree.LevelField, Qt::CaseInsensitive) == 0
                               || shown.compare(Tree.CodeField, Qt::CaseInsensitive) == 0
                               || shown.compare(Tree.FlagField, Qt::CaseInsensitive) == 0;
            if (!shown.isEmpty() && !taken)
                values.append({shown, {QStringLiteral("<new child>"), false}});
        }
        const list_sql::Statement insert = list_sql::Insert(target, values);
        TZQuery query(session);
        query.SQL = insert.lines;
        query.ParamValues = insert.params;
        query.ExecuteStatement(false);
        // A statement that fails without throwing leaves its text here, and throwing it joins the
        // common error path.
        if (!query.LastError.isEmpty())
            throw Exception(query.LastError);
        // The parent shows its new child.
        if (Tree.Collapsed.remove(parent[1])) {
            // This already runs the query again, so the requery below is left to parents that were
            // not collapsed.
            ApplyColumnFilters(Filters.Extra, list_move::Reload);
            return true;
        }
    } catch (const std::exception& e) {
        m_editError = ExceptionMessage(e);
        LogTrace(QStringLiteral("the list %1 added no tree record: %2").arg(Name(), m_editError));
        if (TDForm* form = Form())
            form->ShowUserMessage(QStringLiteral("LIST_TREE_NOT_SAVED"), {m_editError});
        return false;
    }
    requery();
    return true;
}

}  // namespace zentra
