#include "forms/field_inspector.h"

#include "forms/data_panel.h"
#include "forms/edit_field.h"
#include "storage/schema_model.h"

namespace zentra {

int InspectorChoiceIndex(const QStringList& choices, const QString& text)
{
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    bool ok = false;
    const int index = text.trimmed().toInt(&ok);
    return ok && index >= 0 && index < choices.size() ? index : -1;
}

int InspectorNumberOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

namespace {

const QStringList kYesNo{QStringLiteral("No"), QStringLiteral("Yes")};
const QStringList kKinds{QStringLiteral("Edit"), QStringLiteral("Combo"),       QStringLiteral("Check"),
                         QStringLiteral("List"), QStringLiteral("Memo"),        QStringLiteral("Date"),
                         QStringLiteral("Image"), QStringLiteral("Time"),       QStringLiteral("Code Editor")};
const QStringList kBevels{QStringLiteral("None"), QStringLiteral("Lowered"), QStringLiteral("Raised"),
                          QStringLiteral("Space")};
const QStringList kAlignments{QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")};

FieldInspectorRow text(const char* caption, QString TEdit1::*member)
{
    return {QString::fromLatin1(caption), InspectorKind::Text, [member](const TEdit1& f) { return f.*member; },
            [member](TEdit1& f, const QString& v) { f.*member = v; }, {}};
}

FieldInspectorRow boundText(const char* caption, QString TDSource::*member)
{
    return {QString::fromLatin1(caption), InspectorKind::Text,
            [member](const TEdit1& f) { return f.Source().*member; },
            [member](TEdit1& f, const QString& v) { f.Source().*member = v; }, {}};
}

template <typename M>
FieldInspectorRow number(const char* caption, M TEdit1::*member, int fallback = 0)
{
    return {QString::fromLatin1(caption), InspectorKind::Number,
            [member](const TEdit1& f) { return QString::number(f.*member); },
            [member, fallback](TEdit1& f, const QString& v) { f.*member = M(InspectorNumberOr(v, fallback)); }, {}};
}

FieldInspectorRow yesNo(const char* caption, qint32 TEdit1::*member)
{
    return {QString::fromLatin1(caption), InspectorKind::YesNo,
            [member](const TEdit1& f) { return kYesNo.value(f.*member != 0 ? 1 : 0); },
            [member](TEdit1& f, const QString& v) {
                if (const int i = InspectorChoiceIndex(kYesNo, v); i >= 0)
                    f.*member = i;
            },
            kYesNo};
}

FieldInspectorRow geometry(const char* caption, int which)
{
    const auto read = [which](const TEdit1& f) {
        const int values[4] = {f.Top(), f.Left(), f.Width(), f.Height()};
        return values[which];
    };
    return {QString::fromLatin1(caption), InspectorKind::Number,
            [read](const TEdit1& f) { return QString::number(read(f)); },
            [read, which](TEdit1& f, const QString& v) {
                int values[4] = {f.Top(), f.Left(), f.Width(), f.Height()};
                values[which] = InspectorNumberOr(v, read(f));
                f.SetBounds(values[1], values[0], values[2], values[3]);
            },
            {}};
}

FieldInspectorRow dialog(const char* caption)
{
    return {QString::fromLatin1(caption), InspectorKind::Dialog, [](const TEdit1&) { return QString(); }, nullptr, {}};
}

// The data source choices: "<Empty>", then every field of every table of the group.
struct SourceChoice {
    int table = -1;
    TSField* field = nullptr;
};
std::vector<SourceChoice> sourceChoices(const TEdit1& f, QStringList* captions)
{
    std::vector<SourceChoice> choices{{}};
    if (captions)
        *captions = QStringList{QStringLiteral("<Empty>")};
    TDataPanel* group = f.Source().Group;
    for (int i = 0; group && i < group->TableCount(); ++i) {
        TSTable* table = group->TableAt(i);
        TSField* entry = group->EntryField(i);
        for (int j = 0; table && j < table->fldcount; ++j) {
            TSField* field = table->FieldAt(j);
            if (!field)
                continue;
            choices.push_back({i, field});
            if (captions)
                *captions << (i == 0 || !entry ? table->name + u'.' + field->name
                                                : table->name + u'.' + entry->name + u'.' + field->name);
        }
    }
    return choices;
}

FieldInspectorRow dataSource()
{
    return {QStringLiteral("Data Source"), InspectorKind::Choice,
            [](const TEdit1& f) {
                const std::vector<SourceChoice> choices = sourceChoices(f, nullptr);
                for (size_t i = 1; i < choices.size(); ++i)
                    if (choices[i].field == f.Source().SchemaField && f.Source().SchemaField)
                        return QString::number(i);
                return QStringLiteral("0");
            },
            [](TEdit1& f, const QString& v) {
                QStringList captions;
                const std::vector<SourceChoice> choices = sourceChoices(f, &captions);
                const int index = InspectorChoiceIndex(captions, v);
                TDSource& s = f.Source();
                if (index <= 0) {
                    if (index == 0) {
                        s.SchemaField = nullptr;
                        s.TableEntry = -1;
                        s.FieldName.clear();
                        s.TableName.clear();
                    }
                    return;
                }
                const SourceChoice& c = choices[size_t(index)];
                s.FieldName = c.field->name;
                s.TableName = s.Group->TableAt(c.table)->name;
                if (TSField* entry = s.Group->EntryField(c.table))
                    s.GroupFieldName = entry->name;
                s.SavedTableIndex = c.table;
                s.Bind(c.field->rid, c.table);
            },
            {}};
}

std::vector<FieldInspectorRow> makeRows()
{
    std::vector<FieldInspectorRow> rows;
    rows.push_back({QStringLiteral("Prompt"), InspectorKind::Text, [](const TEdit1& f) { return f.LCaption; },
                    [](TEdit1& f, const QString& v) { f.SetPrompt(v); }, {}});
    rows.push_back(geometry("Top", 0));
    rows.push_back(geometry("Left", 1));
    rows.push_back(geometry("Width", 2));
    rows.push_back(geometry("Height", 3));
    rows.push_back(dataSource());
    rows.push_back(dialog("Font"));
    rows.push_back(boundText("Editing Form", &TDSource::EditingForm));
    rows.push_back(boundText("Function", &TDSource::FunctionText));
    rows.push_back({QStringLiteral("Decimals"), InspectorKind::Number,
                    [](const TEdit1& f) { return QString::number(f.Source().Decimals); },
                    [](TEdit1& f, const QString& v) { f.Source().SetDecimals(InspectorNumberOr(v, 0)); }, {}});
    rows.push_back(boundText("MemoFun", &TDSource::VariableName));
    rows.push_back(yesNo("Printed", &TEdit1::Printed));
    rows.push_back(number("Border Width", &TEdit1::BorderWidth));
    rows.push_back({QStringLiteral("Name"), InspectorKind::Text, [](const TEdit1& f) { return f.Name(); },
                    [](TEdit1& f, const QString& v) {
                        if (!v.isEmpty())
                            f.SetName(v);
                    },
                    {}});
    rows.push_back(yesNo("Password", &TEdit1::Password));
    rows.push_back(number("Prompt Width", &TEdit1::PromptWidth));
    rows.push_back(boundText("Selection List", &TDSource::SelectionList));
    rows.push_back({QStringLiteral("Required"), InspectorKind::YesNo,
                    [](const TEdit1& f) { return kYesNo.value(f.Source().Required ? 1 : 0); },
                    [](TEdit1& f, const QString& v) {
                        if (const int i = InspectorChoiceIndex(kYesNo, v); i >= 0)
                            f.Source().Required = quint8(i);
                    },
                    kYesNo});
    rows.push_back({QStringLiteral("Type"), InspectorKind::Choice,
                    [](const TEdit1& f) { return kKinds.value(int(f.Typ)); },
                    [](TEdit1& f, const QString& v) {
                        if (const int i = InspectorChoiceIndex(kKinds, v); i >= 0)
                            f.SetEditKind(TEdType(i));
                    },
                    kKinds});
    rows.push_back(text("BeforeExit", &TEdit1::BeforeExit));
    rows.push_back({QStringLiteral("Line"), InspectorKind::Number,
                    [](const TEdit1& f) { return QString::number(f.Source().LineNumber); },
                    [](TEdit1& f, const QString& v) { f.Source().LineNumber = InspectorNumberOr(v, 0); }, {}});
    rows.push_back(yesNo("Now Time", &TEdit1::NowTime));
    rows.push_back(number("Print Col", &TEdit1::PrintCol));
    rows.push_back({QStringLiteral("Format"), InspectorKind::Text,
                    [](const TEdit1& f) { return f.Source().DisplayFormat; },
                    [](TEdit1& f, const QString& v) { f.Source().SetFormat(v); }, {}});
    rows.push_back(dialog("Color"));
    rows.push_back(dialog("Border Color"));
    rows.push_back(boundText("TBL List", &TDSource::TblListName));
    for (const char* caption : {"Bevel Inner", "Bevel Outer"}) {
        quint8 TEdit1::*member = caption[6] == 'I' ? &TEdit1::BevelInner : &TEdit1::BevelOuter;
        rows.push_back({QString::fromLatin1(caption), InspectorKind::Choice,
                        [member](const TEdit1& f) { return kBevels.value(f.*member); },
                        [member](TEdit1& f, const QString& v) {
                            if (const int i = InspectorChoiceIndex(kBevels, v); i >= 0)
                                f.*member = quint8(i);
                        },
                        kBevels});
    }
    rows.push_back(number("Bevel Width", &TEdit1::BevelWidth, 1));
    rows.push_back({QStringLiteral("Selection List Format"), InspectorKind::Text, SelectionFormatText,
                    SetSelectionFormatText, {}});
    rows.push_back(text("Edit Mask", &TEdit1::EditMask));
    rows.push_back(yesNo("Foreign Edit", &TEdit1::ForeignEdit));
    rows.push_back({QStringLiteral("Alignment"), InspectorKind::Choice,
                    [](const TEdit1& f) { return kAlignments.value(f.AlignmentCode); },
                    [](TEdit1& f, const QString& v) {
                        if (const int i = InspectorChoiceIndex(kAlignments, v); i >= 0)
                            f.AlignmentCode = quint8(i);
                    },
                    kAlignments});
    rows.push_back(boundText("Selection SQL", &TDSource::SelectionSQL));
    rows.push_back({QString(), InspectorKind::YesNo, [](const TEdit1&) { return kYesNo.front(); }, nullptr, kYesNo});
    rows.push_back(text("Multi Select Sep", &TEdit1::MultiSelectSep));
    rows.push_back(yesNo("Excl Zone", &TEdit1::ExclZone));
    rows.push_back(yesNo("Explain Value", &TEdit1::ExplainValue));
    rows.push_back(yesNo("Hyperlink", &TEdit1::Hyperlink));
    rows.push_back(yesNo("Call Phone", &TEdit1::CallPhone));
    return rows;
}

}  // namespace

const std::vector<FieldInspectorRow>& FieldInspectorRows()
{
    static const std::vector<FieldInspectorRow> rows = makeRows();
    return rows;
}

const std::vector<int>& FieldInspectorOrder()
{
    static const std::vector<int> order{13, 0,  15, 5,  8,  9,  10, 7,  32, 33, 11, 14, 17, 18, 21, 38, 39, 36, 40,
                                        19, 20, 23, 31, 26, 16, 34, 30, 1,  2,  3,  4,  24, 25, 12, 27, 28, 29, 6, 37};
    return order;
}

QStringList FillFieldInspector(const TEdit1& field)
{
    QStringList values;
    for (const FieldInspectorRow& row : FieldInspectorRows())
        values << row.get(field);
    return values;
}

QStringList FieldInspectorPickList(const TEdit1& field, int row)
{
    if (row == 5) {
        QStringList captions;
        sourceChoices(field, &captions);
        return captions;
    }
    const std::vector<FieldInspectorRow>& rows = FieldInspectorRows();
    return row >= 0 && size_t(row) < rows.size() ? rows[size_t(row)].choices : QStringList();
}

void SetFieldInspectorValue(const std::vector<TEdit1*>& selected, int row, const QString& text)
{
    const std::vector<FieldInspectorRow>& rows = FieldInspectorRows();
    if (row < 0 || size_t(row) >= rows.size() || !rows[size_t(row)].set)
        return;
    for (TEdit1* field : selected) {
        rows[size_t(row)].set(*field, text);
        field->SetPrompt(field->LCaption);
    }
}

QString SelectionFormatText(const TEdit1& field)
{
    QString text;
    for (int i = 0; i < field.SelectionColumns.size(); ++i) {
        const int width = size_t(i) < field.SelectionWidths.size() ? field.SelectionWidths[size_t(i)] : 0;
        text += field.SelectionColumns[i] + u';' + QString::number(width) + u';';
    }
    return text;
}

void SetSelectionFormatText(TEdit1& field, const QString& text)
{
    const QStringList items = text.split(u';');
    field.SelectionColumns.clear();
    field.SelectionWidths.clear();
    for (int j = 0; j <= 100 && j < items.size(); j += 2) {
        const QString name = items[j].trimmed();
        if (name.isEmpty())
            break;
        field.SelectionColumns << name;
        field.SelectionWidths.push_back(j + 1 < items.size() ? InspectorNumberOr(items[j + 1], 0) : 0);
    }
}

}  // namespace zentra
