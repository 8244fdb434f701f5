// The built-ins on the data list of the top form: its locators (the search fields above
// the columns), fixed rows and columns, the chart collection, the export to a workbook,
// note lists, the two menu commands that filter the list by the current cell, and the
// statements that open analysis, dashboard and mass-mail windows (which answer with a
// clear error until their windows exist), and GetResInfo, which reads a form file's first
// data group without opening the form.

#include "builtins/forms/form_command_families.h"

#include "builtins/builtin_ports.h"
#include "builtins/forms/form_access.h"
#include "builtins/office/dataset_to_excel.h"
#include "builtins/office/excel_export.h"
#include "builtins/office/office_servers.h"
#include "controls/dlist.h"
#include "controls/list_export.h"
#include "controls/list_grid.h"
#include "core/context/gui_mode.h"
#include "core/users/user_interaction.h"
#include "forms/dform.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/std_controls.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/resources/project_resources.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"
#include "storage/tables/table_builtins.h"

namespace zentra {

namespace {

TDList* topList()
{
    TDForm* form = TopRunForm();
    return form ? FirstDataList(*form) : nullptr;
}

// The list on top for a command the user chose; none, and the user told so, when no form
// in front shows a list.
TDList* listInFront(CommandCall& call)
{
    TDList* list = topList();
    if (!list)
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   QStringLiteral("Open a list first: this works on the list in front"));
    return list;
}

// The column whose field is `field` (letter case ignored), first in column order; -1.
int columnOfField(const TDList& list, const QString& field)
{
    for (int c = 0; c < list.ColCount(); ++c)
        if (list.Desc.Columns[size_t(c)].DataField.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// The locator of that field on the top form's list, or none.
TEdit* locatorOf(const QString& field)
{
    TDList* list = topList();
    if (!list)
        return nullptr;
    return list->SearchField(columnOfField(*list, field));
}

// The list's column filters applied again by the browse filter, from the first record.
void applyListFilters(TDForm* form)
{
    const BuiltinPorts& ports = Ports();
    if (form && HasPort(bool(ports.BrowseFilter), "ApplyFilter", "the browse filter"))
        ports.BrowseFilter(form, QString(), 6);
}

[[noreturn]] void windowMissing(const QString& builtin, const QString& window)
{
    throw EScriptError(QStringLiteral("%1 opens %2, which this version does not have yet").arg(builtin, window));
}

// The facts of a form file's first data group: its table, mode and source kind. The old
// group record stores them under tags 13, 16 and 18, the current one under 2, 3 and 4.
struct GroupFacts {
    QString table;
    int mode = -1, kind = -1;
};

GroupFacts firstGroupFacts(TRes& res)
{
    GroupFacts facts;
    res.ReadVersionByte();
    res.ReadKindWord();
    bool found = false;
    ReadResObject(res, {[&](quint16, qint32) { return false; },
                        [&](quint16 kind) {
                            const bool old = kind == 10001;
                            if (found || (!old && kind != 11001))
                                return false;
                            found = true;
                            const quint16 tableTag = old ? 13 : 2, modeTag = old ? 16 : 3, kindTag = old ? 18 : 4;
                            ReadResObject(res, {[&](quint16 tag, qint32 size) {
                                                    if (tag == tableTag)
                                                        facts.table = res.ReadString(size);
                                                    else if (tag == modeTag)
                                                        facts.mode = res.ReadByte();
                                                    else if (tag == kindTag)
                                                        facts.kind = res.ReadByte();
                                                    else
                                                        return false;
                                                    return true;
                                                },
                                                [](quint16) { return false; }});
                            return true;
                        }});
    return facts;
}

QString resInfo(const GroupFacts& facts, const QString& what)
{
    if (what == u"TName") {
        static const QStringList reserved{"_CODE", "_QUERY", "_PARAM", "_PARAMV", "_MREC"};
        if (reserved.contains(facts.table))
            return facts.table.mid(1);
        return facts.table.startsWith(u'_') ? u'e' + facts.table : facts.table;
    }
    if (what == u"Task") {
        switch (facts.mode) {
        case 0: return QStringLiteral("ptBrowse");
        case 1: return QStringLiteral("ptEdit");
        case 2: return QStringLiteral("ptAppend");
        case 3: return QStringLiteral("ptDelete");
        case 5: return QStringLiteral("ptBrowseEdit");
        case 6:
        case 8: return QStringLiteral("ptReport");
        default: return {};
        }
    }
    if (what == u"kind")
        return facts.kind == 0 || facts.kind == 1 ? QStringLiteral("WORK")
               : facts.kind == 2                  ? QStringLiteral("QRY")
                                                  : QString();
    return {};
}

int countArg(const QString& text)
{
    return text.trimmed().isEmpty() ? 1 : IntArg(text, 1);
}

}  // namespace

void FilterListBySelection()
{
    if (TDList* list = topList())
        list->FilterByCurrentCell();
}

void ClearListFilter()
{
    if (TDList* list = topList())
        list->ClearFilters();
}

void RegisterListBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    c.add(QStringLiteral("SetLocator"), Takes(Text, Text), [](CommandCall& call) {
        if (!IsGuiMode())
            return;
        // The locator finds the record as if the user had typed the value.
        if (TEdit* field = locatorOf(call.args.at(0)))
            field->SetText(call.args.at(1));
    });
    c.add(QStringLiteral("ApplyFilter"), Takes(Text, Text), [](CommandCall& call) {
        if (!IsGuiMode())
            return;
        if (TEdit* field = locatorOf(call.args.at(0))) {
            field->SetText(call.args.at(1));
            applyListFilters(TopRunForm());
        }
    });
    c.add(QStringLiteral("DisableLocators"), Takes(), [](CommandCall&) {
        TDForm* form = TopRunForm();
        TDList* list = form && !form->NoUserInterface() ? FirstDataList(*form) : nullptr;
        if (!list)
            return;
        list->DisableLocators();
        for (int col = 0; col < list->ColCount(); ++col)
            if (TEdit* field = list->SearchField(col))
                field->SetEnabled(false);
    });
    // Fixed rows and columns of the list's grid; a form without a list stays as it is.
    c.add(QStringLiteral("SetFixedRows"), Takes().Optional({Whole}), [](CommandCall& call) {
        if (TDList* list = topList(); list && list->Grid() && countArg(call.args.at(0)) < list->Grid()->RowCount())
            list->Grid()->SetFixedRows(std::max(countArg(call.args.at(0)), 0));
    });
    c.add(QStringLiteral("SetFixedCols"), Takes().Optional({Whole}), [](CommandCall& call) {
        if (TDList* list = topList(); list && list->Grid() && countArg(call.args.at(0)) < list->Grid()->ColCount())
            list->Grid()->SetFixedCols(std::max(countArg(call.args.at(0)), 0));
    });
    c.add(QStringLiteral("PutNotes"), Takes(Handle, Text), [](CommandCall& call) {
        if (const auto lines = storage_handles::Find<QStringList>(call.args.at(0)))
            lines->append(call.args.at(1));
    });
    // One line of the record: each field but the last four as " text, ".
    c.add(QStringLiteral("PutRecordNotes"), Takes(Handle, Handle), [](CommandCall& call) {
        const auto lines = storage_handles::Find<QStringList>(call.args.at(0));
        db::Dataset* data = DatasetOfHandle(call.args.at(1));
        if (!lines || !data)
            return;
        QString line;
        for (int i = 0; i < data->fieldCount() - 4; ++i)
            line += u' ' + data->field(i).asString() + QStringLiteral(", ");
        lines->append(line);
    });
    // Starts collecting columns; called again, draws the chart of the clicked columns and
    // hands them, with a chart of their own, to the user's spreadsheet program.
    c.add(QStringLiteral("CreateChart"), Takes(), [](CommandCall& call) {
        TDList* list = listInFront(call);
        if (!list)
            return;
        const bool ending = list->ChartColumns().collecting;
        list->CreateChart(-1);
        const ListChartColumns& collected = list->ChartColumns();
        if (ending && collected.Count() > 0 && list->Rows() && list->Rows()->isActive()) {
            db::Dataset& rows = *list->Rows();
            const int record = rows.recNo();
            ExportDataSetToExcelChart(call.engine, call.session, rows, collected.Count(), collected.captions,
                                      collected.fieldNumbers);
            // The list's own cursor stands where it stood.
            if (record > 0)
                rows.setRecNo(record);
        }
    });
    // The top form's browse list to a new workbook, written row by row to a file that the
    // user's spreadsheet program shows; the Excel server holds it as its first workbook,
    // read from the file only when a script goes on to use it.
    c.add(QStringLiteral("CreateSheet"), Takes().Optional({Text}), [](CommandCall& call) {
        if (!IsGuiMode())
            return;
        TDList* list = listInFront(call);
        if (!list)
            return;
        const QString name = list->Form() ? list->Form()->ResourceName() : QStringLiteral("List");
        const QString path = ShowPath(call.engine, call.session, name.section(u'.', 0, 0) + QStringLiteral(".xlsx"));
        if (!ExportListToFile(*list, call.args.at(0), path))
            return;
        if (TExcelServer* excel = ExcelServer(call.engine, true)) {
            excel->Workbooks.insert(excel->Workbooks.begin(), TExcelServer::OpenWorkbook{{}, path, {}, true});
            excel->Visible = true;
        }
        OpenShown(call.engine, path);
    });
    // One fact of a form file's first data group, read without opening the form.
    engine.functions().add(QStringLiteral("GetResInfo"), Takes(Text, Text).Optional({Text}).Returns(Text),
                           [](FunctionCall& call) {
                               if (!call.session)
                                   throw EScriptError(QStringLiteral("GetResInfo needs a session"));
                               // A file that is not there gives an empty result rather than a new empty file.
                               QString name = call.args.at(0);
                               if (!ResourceFileExists(name, *call.session))
                                   return;
                               bool created = false;
                               const std::unique_ptr<TRes> res = OpenResourceFile(name, false, created, *call.session);
                               call.result = resInfo(firstGroupFacts(*res), call.args.at(1));
                           });
    c.add(QStringLiteral("MassMailSender"), Takes(), [](CommandCall&) {
        windowMissing(QStringLiteral("MassMailSender"), QStringLiteral("the mass-mail window"));
    });
}

}  // namespace zentra
