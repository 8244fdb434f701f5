// Moving through a data group's rows, its record lines, marks and column sums, and the
// group's display (its caption, further views of the first group).

#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "forms/edit_field.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/format/number_text.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/ztable.h"

#include <QRegularExpression>

#include <cmath>

namespace zentra {

namespace {

// Decimals a pattern such as "%20.2f" or "%12.2n" writes; 2 when it names none, as the
// pattern's number formats do.
int patternDecimals(const QString& pattern)
{
    // The digits after the point are captured: "%-8.3n" gives 3, while "%d" does not match and
    // falls back to 2.
    static const QRegularExpression precision(QStringLiteral("%-?\\d*\\.(\\d+)[fFnNmM]"));
    const QRegularExpressionMatch match = precision.match(pattern);
    return match.hasMatch() ? match.captured(1).toInt() : 2;
}

void showCurrentField(TDataGroupHost& host)
{
    if (TEdit1* current = host.CurrentField())
        current->Source().ShowValue();
}

}  // namespace

// Line -2 takes the fields of all lines, another number just those of that line; fields bound to
// no group are passed over.
void LoadGroupFields(const std::vector<TEdit1*>& fields, int line)
{
    for (TEdit1* field : fields) {
        TDSource& source = field->Source();
        if (!source.Group || (line != -2 && source.LineNumber != line))
            continue;
        // Caught per field, so one failing field does not keep the others from loading. A failed
        // load also skips that field's ShowValue.
        try {
            source.LoadValue(true);
            source.ShowValue();
        } catch (const std::exception& error) {
            LogError(error);
        }
    }
}

// --- Navigation ---

void TDataPanel::First()
{
    if (db::Dataset* rows = MainRows())
        rows->first();
}

void TDataPanel::Next()
{
    if (db::Dataset* rows = MainRows())
        rows->next();
}

void TDataPanel::Last()
{
    if (db::Dataset* rows = MainRows())
        rows->last();
}

void TDataPanel::Prior()
{
    if (db::Dataset* rows = MainRows())
        rows->prior();
}

int TDataPanel::MoveBy(int count)
{
    db::Dataset* rows = MainRows();
    return rows ? rows->moveBy(count) : 0;
}

bool TDataPanel::Eof() const
{
    db::Dataset* rows = MainRows();
    return !rows || rows->eof();
}

bool TDataPanel::Bof() const
{
    db::Dataset* rows = MainRows();
    return !rows || rows->bof();
}

void TDataPanel::DeleteRecord()
{
    if (TSTable* main = TableAt(0); main && main->TableData)
        rows::Delete(*main);
    else if (db::Dataset* rows = MainRows(); rows && !rows->isEmpty())
        rows->deleteRecord();
}

// --- Record lines ---

void TDataPanel::SetTopLine(int line)
{
    db::Dataset* rows = MainRows();
    const int count = rows ? rows->recordCount() : 0;
    // The order matters for an empty group: a line of -3 becomes 0, then with count 0 becomes -1.
    // With 10 rows, 12 becomes 9.
    if (line < 0)
        line = 0;
    if (line >= count)
        line = count - 1;
    m_topLine = line;
}

int TDataPanel::MaxLine() const
{
    int highest = -1;
    if (m_view)
        for (TEdit1* field : m_view->Fields())
            highest = std::max(highest, field->Source().LineNumber);
    return highest;
}

void TDataPanel::ResetFields(int expand)
{
    if (m_view)
        m_view->PrepareLines(expand);
    if (m_host.Interactive())
        for (TDataPanel* child : m_children)
            child->ResetFields(expand);
    showCurrentField(m_host);
}

void TDataPanel::ShowRecord(int line)
{
    if (Task == TTask::ptBrowse)
        return;
    if (m_view)
        m_view->LoadLines(line);
    // Child rows hang on this group's record, so each child reloads all its lines, which -2 asks
    // for.
    for (TDataPanel* child : m_children)
        child->ShowRecord(-2);
    showCurrentField(m_host);
}

void TDataPanel::ShowLine(int line)
{
    if (Task == TTask::ptBrowse)
        return;
    if (m_view) {
        for (TEdit1* field : m_view->Fields()) {
            TDSource& source = field->Source();
            if (source.LineNumber != line)
                continue;
            try {
                source.LoadValue(true);
            } catch (const std::exception& error) {
                LogError(error);
            }
            // Loading and showing are guarded apart: a field whose load failed still shows the
            // value it holds.
            try {
                source.ShowValue();
            } catch (const std::exception& error) {
                LogError(error);
            }
        }
    }
    showCurrentField(m_host);
}

void TDataPanel::ShiftLines(int oldTop, int newTop)
{
    if (Task == TTask::ptBrowse || !m_view)
        return;
    const int d = oldTop - newTop;
    const std::vector<TEdit1*> fields = m_view->Fields();
    const auto fieldOn = [&fields](const TDSource& like, int line) -> TEdit1* {
        // The twin on another line shows the same field of the same table entry; a target line
        // outside the panel has none, and the text is dropped.
        for (TEdit1* f : fields) {
            const TDSource& s = f->Source();
            if (s.LineNumber == line && s.FieldName == like.FieldName && s.TableName == like.TableName
                && s.TableEntry == like.TableEntry)
                return f;
        }
        return nullptr;
    };
    const int top = MaxLine();
    const auto shiftLine = [&](int j) {
        for (TEdit1* x : fields) {
            if (x->Source().LineNumber != j)
                continue;
            TEdit1* y = fieldOn(x->Source(), j + d);
            if (!y)
                continue;
            y->Source().ValueText = x->Source().ValueText;
            y->Source().ShownLines = x->Source().ShownLines;
            y->ShowText(x->ShownValue());
            y->SetEditorText(x->EditorText());
        }
    };
    if (d < 0)
        for (int j = 0; j <= top; ++j)
            shiftLine(j);
    else
        for (int j = top; j >= 0; --j)
            shiftLine(j);
}

// Scrolls the record lines of a group edited in place. Keys 33 and 34 move the top by up to
// MaxLine rows, 38 and 40 by one; 35 and 36 leave the top where it is.
void TDataPanel::HandleLineKey(int key, bool& handled, int line)
{
    if (Task != TTask::ptBrowseEdit || DisplayType != 0)
        return;
    if (key != 33 && key != 34 && key != 35 && key != 36 && key != 38 && key != 40)
        return;
    handled = false;
    const int oldTop = m_topLine;
    First();
    const int wanted = m_topLine + line;
    if (MoveBy(wanted) != wanted)
        return;
    const int lines = MaxLine();
    switch (key) {
    case 33:
        for (int i = 0; i < lines; ++i) {
            SetTopLine(m_topLine - 1);
            handled = true;
        }
        break;
    case 34:
        for (int i = 0; i < lines && !Eof(); ++i) {
            SetTopLine(m_topLine + 1);
            handled = true;
        }
        break;
    case 38: SetTopLine(m_topLine - 1); break;
    case 40:
        if (!Eof())
            SetTopLine(m_topLine + 1);
        break;
    default: break;
    }
    ShiftLines(oldTop, m_topLine);
    TEdit1* current = m_host.CurrentField();
    ShowLine(current ? current->Source().LineNumber : line);
}

// --- Marks and sums ---

void TDataPanel::ToggleMark(const QString& key)
{
    if (DisplayType != 1)
        return;
    const QString text = key.isEmpty() ? GetFieldText(UniqueField) : key;
    for (int i = 0; i < m_markCount; ++i) {
        if (m_markedKeys[size_t(i)] == text) {
            // The erased place is given back as an empty one at the end, so the size stays and the
            // first m_markCount entries remain the marks.
            m_markedKeys.erase(m_markedKeys.begin() + i);
            m_markedKeys.emplace_back();
            --m_markCount;
            return;
        }
    }
    // The list grows ten places at a time once one free place is left.
    if (m_markedKeys.empty() || size_t(m_markCount) + 1 == m_markedKeys.size())
        m_markedKeys.resize(m_markedKeys.empty() ? 9 : m_markedKeys.size() - 1 + 10);
    // The place exists: the list starts with 9, and when the ninth mark arrives with 8 set it has
    // just grown to 18.
    m_markedKeys[size_t(m_markCount++)] = text;
}

void TDataPanel::ClearMarks()
{
    m_markedKeys.clear();
    m_markCount = 0;
}

double TDataPanel::SumColumn(const QString& tableName, const QString& fieldName, const QString& format,
                             const QString& defaultFormat)
{
    TZFlatTable* copy = OfflineRows();
    if (TableIndexOf(tableName) < 0 || !copy)
        return 0;
    const QString pattern =
        !format.isEmpty() ? format : (!defaultFormat.isEmpty() ? defaultFormat : QStringLiteral("%20.2f"));
    const double scale = std::pow(10.0, patternDecimals(pattern));
    // The loop moves the copy's current row; its number is kept to return there afterwards.
    const int remembered = copy->recNo();
    qint64 units = 0;  // 1/10000
    db::Field* field = copy->findField(fieldName);
    for (copy->first(); field && !copy->eof(); copy->next()) {
        // Each value counts as the pattern writes it.
        const double shown = std::round(field->asFloat() * scale) / scale;
        // Whole units keep binary fractions from adding up. With two decimals 2.346 counts as
        // 2.35, or 23500 units, and three such rows give 7.05, not 7.04.
        units += qint64(std::llround(shown * 10000));
    }
    if (remembered > 0)
        copy->setRecNo(remembered);
    return double(units) / 10000;
}

// Groups are compared by table name, so a field of another group on the same table also matches. A
// field of LookupKind 1 answers to its entry field or column name, not to its schema field's name.
TEdit1* TDataPanel::FindFieldEdit(const QString& name)
{
    for (TEdit1* field : m_host.DataFields()) {
        const TDSource& source = field->Source();
        if (!source.SchemaField || !source.Group || source.Group->Table != Table)
            continue;
        if (source.LookupKind == 1) {
            const TSField* entry = source.Group->EntryField(source.TableEntry);
            if ((entry && entry->name == name) || source.ColumnName == name)
                return field;
        } else if (source.SchemaField->name == name) {
            return field;
        }
    }
    return nullptr;
}

// --- Display ---

void TDataPanel::ShowData(bool showChildren, bool generate)
{
    const TTask formMode = m_host.Mode();
    // The first group (0) and child groups (-1) show themselves and set the form's caption;
    // further top-level groups copy the first one.
    if (m_groupIndex <= 0) {
        if (m_view)
            m_view->ShowPicture(m_generate);
        if (m_view && Task == TTask::ptBrowseEdit)
            if (TZFlatTable* copy = OfflineRows())
                m_view->SetRowRange(copy->recordCount() - 1);
        // A linked group with another owner takes this group as its child, so its ShowRecord and
        // ResetFields reach this group too.
        if (TDataPanel* linked = m_linkedGroup; linked && linked->Owner() != Owner())
            linked->AddChild(this);
        m_editFlag = !(Task == TTask::ptBrowse || Task == TTask::ptSelect || Task == TTask::ptBrowseEdit);
        QString key;
        switch (formMode) {
        case TTask::ptBrowse: key = QStringLiteral("frm_records"); break;
        case TTask::ptEdit: key = QStringLiteral("frm_modify"); break;
        case TTask::ptAppend: key = QStringLiteral("frm_new_record"); break;
        case TTask::ptDelete: key = QStringLiteral("frm_delete"); break;
        case TTask::ptBrowseEdit: key = QStringLiteral("frm_record_editing"); break;
        default: break;
        }
        QString title = m_host.Title();
        QString caption = m_view ? m_view->Caption() : QString();
        if (!key.isEmpty()) {
            // A titled form or a child group builds the caption from the title, such as "Orders :
            // " and the translated mode. Otherwise a caption that is empty or just the table name
            // gives way to the table's own caption; another caption stays.
            if (m_groupIndex == -1 || !title.isEmpty()) {
                caption = title + QStringLiteral(" : ") + m_host.Translate(key);
            } else if (caption.isEmpty() || caption == Table) {
                TSTable* main = TableAt(0);
                title = main ? main->caption : QString();
                caption = title + QStringLiteral(" : ") + m_host.Translate(key);
            }
        }
        if (title.isEmpty())
            title = caption;
        m_host.SetCaptionAndTitle(caption, title);
    } else if (m_host.Interactive()) {
        ShareFirstGroup(generate);
    }
    if (showChildren)
        for (TDataPanel* child : m_children)
            child->ShowData(true, false);
}

// Makes a further group a second view of the first: both use the same dataset, so a move in one
// moves the other's row as well.
void TDataPanel::ShareFirstGroup(bool generate)
{
    TDataPanel* first = m_host.GroupCount() > 0 ? m_host.Group(0) : nullptr;
    if (!first || first == this)
        return;
    Task = m_host.Mode();
    m_browseLike = false;
    SourceKind = first->SourceKind;
    Table = first->Table;
    if (m_view) {
        m_view->SetSourceName(Table);
        if (generate && first->m_view)
            m_view->SetCaption(first->m_view->Caption() + QString::number(m_groupIndex + 1));
    }
    m_linkedGroup = first->m_linkedGroup;
    LinkedGroupName = first->LinkedGroupName;
    LinkRelation = first->LinkRelation;
    LinkValue = first->LinkValue;
    m_editFlag = first->m_editFlag;
    m_tables = first->m_tables;
    m_entryFields = first->m_entryFields;
    m_queryRows = first->MainRows();
    // Has to follow the copying above, since it reads the tables and entry fields just taken over.
    GenerateFields();
    if (m_view)
        m_view->ShowPicture(m_generate);
}

void TDataPanel::GenerateFields()
{
    auto* panel = dynamic_cast<TWinControl*>(m_view);
    TRdb* schema = Schema();
    if (!m_generate || !panel || !schema || !TableAt(0))
        return;
    // A font height is negative when it measures the characters: -12 gives 204 / 10, a field 20
    // pixels high.
    const int h = panel->Font()->Height() * -17 / 10;
    int y = 5;
    int tab = 0;
    // Places a field at the current y but does not advance it; the caller adds the height and a
    // gap of 2. The panel owns the field.
    const auto make = [&](int entry, TSField& field, int width, int height, TEdType kind) {
        auto* edit = new TEdit1(panel);
        edit->SetParent(panel);
        edit->Typ = kind;
        edit->TabNumber = tab++;
        TDSource& source = edit->Source();
        source.Group = this;
        source.FieldName = field.name;
        source.TableName = TableAt(entry)->name;
        source.GroupFieldName = EntryField(entry) ? EntryField(entry)->name : QString();
        source.TableEntry = entry;
        source.Bind(field.rid, entry);
        edit->SetPrompt(field.caption);
        edit->SetBounds(230, y, width, height);
        if (field.dataitem == 1)
            edit->CallPhone = 1;
        edit->BringToFront();
        return edit;
    };
    // Numeric keys get no field; a text key does.
    const auto isNumericKey = [](const TSField& field) { return field.isid && !ftype::IsText(field.dtype); };
    for (int j = 1; j < TableCount(); ++j) {
        TSTable* table = TableAt(j);
        for (int i = 0; table && i < table->fldcount; ++i) {
            TSField* field = table->FieldAt(i);
            QString index;
            if (!field || isNumericKey(*field) || !FindFieldIndexName(*field, *schema, index))
                continue;
            TEdit1* edit = make(j, *field, field->width * 10, h, TEdType::etEdit);
            edit->Source().IndexName = index;
            edit->ForeignEdit = 1;
            edit->Source().EditingForm.clear();
            y += h + 2;
        }
    }
    TSTable* main = TableAt(0);
    for (int i = 0; i < main->fldcount; ++i) {
        TSField* field = main->FieldAt(i);
        // Images are left to the last loop, which puts them below the other fields.
        if (!field || isNumericKey(*field) || field->dtype == ftype::Blob)
            continue;
        if (field->dtype == ftype::Memo) {
            make(0, *field, field->width * 50, 5 * h, TEdType::etMemo);
            y += 5 * h + 2;
        } else {
            make(0, *field, field->width * 10, h, TEdType::etEdit);
            y += h + 2;
        }
    }
    for (int i = 0; i < main->fldcount; ++i) {
        TSField* field = main->FieldAt(i);
        if (!field || field->dtype != ftype::Blob)
            continue;
        make(0, *field, field->width * 50, field->width * 50, TEdType::etImage);
        y += field->width * 50 + 2;
    }
}

}  // namespace zentra
