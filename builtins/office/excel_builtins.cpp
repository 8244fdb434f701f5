/*
 * Gives scripts their Excel commands by working on workbooks held in memory. Two holders keep
 * those workbooks: the Excel server, reached through ExcelServer or ConnectedExcel, and the script
 * Excel object, reached through ScriptExcel. Cell commands change a sheet in memory, and a file
 * appears only when a save or show command runs. Office-layer errors become script errors through
 * ForScript, while saving and closing go through Reported, which lets the script go on. A workbook
 * must be opened before its cells are used, and a pivot table created before its fields are set.
 */
#include "builtins/office/excel_builtins.h"

#include "builtins/appl_script_host.h"
#include "builtins/office/excel_export.h"
#include "builtins/office/office_arguments.h"
#include "builtins/office/office_servers.h"
#include "core/users/user_interaction.h"
#include "office/cell_ref.h"
#include "office/dataset_export.h"
#include "office/document_names.h"
#include "office/grid_split.h"
#include "office/office_error.h"
#include "office/pivot_table.h"
#include "office/xlsx_reader.h"
#include "office/xlsx_writer.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/tables/table_builtins.h"

#include <QFileInfo>

namespace zentra {

namespace {

using office::Cell;
using office::CellKind;

// Raises the office layer's error as the script line's error.
template <typename Work>
auto ForScript(Work work) -> decltype(work())
{
    // Only EOfficeError is translated; other exceptions, EScriptError among them, pass through
    // unchanged.
    try {
        return work();
    } catch (const office::EOfficeError& error) {
        throw EScriptError(error.message());
    }
}

TExcelServer& ConnectedExcel(ScriptEngine& engine)
{
    // Passes false where OpenWorkbook and ShowExcel pass true. Here a server that is absent or
    // unconnected is an error for the script, so the reference returned is to a connected one.
    TExcelServer* server = ExcelServer(engine, false);
    if (!server || !server->Connected())
        throw EScriptError(QStringLiteral("The Excel server is not connected"));
    return *server;
}

office::CellRef CellByName(const QString& text)
{
    // A text that does not parse stops the script here, so callers can use row and column without
    // checking them.
    const office::CellRef ref = office::ParseCellName(text);
    if (!ref.valid())
        throw EScriptError(QStringLiteral("\"%1\" names no cell").arg(text));
    return ref;
}

// Writes a value of a field-type kind: 6 a number, 11 a date-time (the application's
// formats; a text that does not convert fails the call), 17 a picture file of the
// resources folder placed on the cell, anything else the text.
void WriteCell(CommandCall& call, office::CellRef ref, const QString& value, int kind, int width, int height,
               const QString& sheetName)
{
    TExcelServer& excel = ConnectedExcel(call.engine);
    office::Sheet& sheet = excel.Worksheet(sheetName);
    const FormatSettings& fs = call.engine.format();
    // A picture is recorded on the sheet with its path, place and size, and the cell's own content
    // is left alone. Width and height matter for this kind only.
    if (kind == 17) {
        const QString file =
            ForScript([&] { return office::ConfinedPath(ResourcesOf(call.engine, call.session), value); });
        sheet.pictures.push_back({file, ref.row, ref.column, double(width), double(height)});
        return;
    }
    Cell& cell = sheet.At(ref.row, ref.column);
    if (kind == 6) {
        double number = 0;
        // The cell is changed only after the text has converted, so a failed conversion leaves its
        // former kind and number.
        if (!TryStrToFloatApp(value.trimmed(), number, fs))
            throw EScriptError(QStringLiteral("'%1' is not a valid floating point value").arg(value));
        cell.kind = CellKind::Number;
        cell.number = number;
    } else if (kind == 11) {
        const QString text = value.trimmed();
        // The text is split at its first blank: "5/3/2024 14:30" gives a date part and a time
        // part. Without a blank the whole text is the date and the time is 0.
        const int blank = int(text.indexOf(u' '));
        // The default -1e9 lies far outside real dates and times and serves as the mark of a
        // failed conversion, tested for both parts below.
        const double day = StrToDateApp(blank < 0 ? text : text.left(blank), -1e9, fs);
        const double time = blank < 0 ? 0 : StrToTimeApp(text.mid(blank + 1), -1e9, fs);
        if (day == -1e9 || time == -1e9)
            throw EScriptError(QStringLiteral("'%1' is not a valid date").arg(value));
        cell.kind = CellKind::Date;
        // Days and the fraction of a day are added into one number: day 45000 and time 0.5 give
        // 45000.5, noon of that day.
        cell.number = day + time;
    } else {
        cell.kind = CellKind::Text;
        cell.text = value;
    }
}

// Cells(row, column).Value as a text, numbers and dates in the application's formats. A
// formula gives the value its file holds from the last calculation; one written here and
// never calculated by a spreadsheet holds none and gives the empty text.
QString ValueText(const Cell* cell, const FormatSettings& fs)
{
    // A place that holds no cell reads as an empty text, not as an error.
    if (!cell)
        return {};
    switch (cell->kind) {
    case CellKind::Number:
    case CellKind::Formula:
        return cell->kind == CellKind::Formula && cell->number == 0 ? QString() : FloatToStrApp(cell->number, fs);
    case CellKind::Date: return FormatDateTimeApp(QStringLiteral("c"), cell->number, fs);
    case CellKind::Boolean: return cell->number != 0 ? QStringLiteral("True") : QStringLiteral("False");
    default: return office::CellValueText(*cell);
    }
}

// Names ending in 1 take a row and a column, names ending in 2 a cell name such as B3; both forms
// meet in the same helpers. An omitted or unreadable row or column counts as 1, whereas a cell
// name that does not parse is an error.
void RegisterCellBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    c.add(QStringLiteral("SetExCell1"), Takes(Whole, Whole, Text, Whole).Optional({Whole, Whole, Text}),
          [](CommandCall& call) {
              // The kind is read strictly, so a bad one stops the script before anything is
              // written; the sizes fall back to 100.
              const int kind = WholeStrict(call.args.at(3));
              WriteCell(call, {WholeOr(call.args.at(0), 1), WholeOr(call.args.at(1), 1)}, call.args.at(2), kind,
                        WholeOr(call.args.at(4), 100), WholeOr(call.args.at(5), 100), call.args.at(6));
          });
    c.add(QStringLiteral("SetExCell2"), Takes(Text, Text, Whole).Optional({Whole, Whole, Text}), [](CommandCall& call) {
        // One cell name stands in place of two numbers, so each later argument sits one position
        // lower than in SetExCell1.
        const int kind = WholeStrict(call.args.at(2));
        WriteCell(call, CellByName(call.args.at(0)), call.args.at(1), kind, WholeOr(call.args.at(3), 100),
                  WholeOr(call.args.at(4), 100), call.args.at(5));
    });
    c.add(QStringLiteral("SetExCellComm1"), Takes(Whole, Whole, Text).Optional({Text}), [](CommandCall& call) {
        ConnectedExcel(call.engine)
            .Worksheet(call.args.at(3))
            .SetComment(WholeOr(call.args.at(0), 1), WholeOr(call.args.at(1), 1), call.args.at(2));
    });
    // The sheet is the fourth argument; the third is not read.
    c.add(QStringLiteral("SetExCellComm2"), Takes(Text, Text).Optional({Text, Text}), [](CommandCall& call) {
        // The name is resolved before the server is asked for, so a bad cell name is reported even
        // when Excel is not connected.
        const office::CellRef ref = CellByName(call.args.at(0));
        ConnectedExcel(call.engine).Worksheet(call.args.at(3)).SetComment(ref.row, ref.column, call.args.at(1));
    });

    auto& f = engine.functions();
    f.add(QStringLiteral("GetExCell1"), Takes().Optional({Whole, Whole, Text}).Returns(Text), [](FunctionCall& call) {
        // Find on a const sheet cannot add a cell, so reading an unused place leaves the sheet as
        // it was. Writing goes through At instead.
        const office::Sheet& sheet = ConnectedExcel(call.engine).Worksheet(call.args.at(2));
        call.result =
            ValueText(sheet.Find(WholeOr(call.args.at(0), 1), WholeOr(call.args.at(1), 1)), call.engine.format());
    });
    f.add(QStringLiteral("GetExCell2"), Takes(Text).Optional({Text}).Returns(Text), [](FunctionCall& call) {
        const office::CellRef ref = CellByName(call.args.at(0));
        const office::Sheet& sheet = ConnectedExcel(call.engine).Worksheet(call.args.at(1));
        call.result = ValueText(sheet.Find(ref.row, ref.column), call.engine.format());
    });
    f.add(QStringLiteral("GetExCellFontColor1"), Takes().Optional({Whole, Whole, Text}).Returns(Whole),
          [](FunctionCall& call) {
              TExcelServer& excel = ConnectedExcel(call.engine);
              const office::Sheet& sheet = excel.Worksheet(call.args.at(2));
              const Cell* cell = sheet.Find(WholeOr(call.args.at(0), 1), WholeOr(call.args.at(1), 1));
              // A missing cell counts as style 0. The style number is looked up in the first
              // workbook's book, so the sheet has to belong to that same workbook.
              call.result = QString::number(excel.First().book.Style(cell ? cell->style : 0).fontColor);
          });
}

void OpenWorkbook(CommandCall& call, const QString& path)
{
    // With no server to be had the command ends quietly, before the file is looked for.
    TExcelServer* excel = ExcelServer(call.engine, true);
    if (!excel)
        return;
    const QString file = office::ExistingDocument(path);
    TExcelServer::OpenWorkbook open{ForScript([&] { return office::ReadXlsx(file); }), file, {}};
    // The workbook is read completely before it is added, so a failed read leaves the list
    // unchanged. It joins at the end while CloseExcelDoc removes from the front, so the workbook
    // opened earliest is closed first.
    excel->Workbooks.push_back(std::move(open));
}

void RegisterWorkbookBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    // The name is appended to the resources folder as it stands (it brings its own "\").
    c.add(QStringLiteral("OpenExcelDoc"), Takes(Text), [](CommandCall& call) {
        const QString resources = ResourcesOf(call.engine, call.session);
        OpenWorkbook(call, ForScript([&] { return office::ConfinedPath(resources, call.args.at(0), true); }));
    });
    c.add(QStringLiteral("OpenExcelDocPath"), Takes(Text), [](CommandCall& call) {
        const QString path = call.args.at(0);
        // The check comes before the server is asked for, so a relative name is refused whether or
        // not Excel can be reached.
        if (!office::IsPlainFullPath(path))
            throw EScriptError(QStringLiteral("OpenExcelDocPath needs a full path: \"%1\"").arg(path));
        OpenWorkbook(call, path);
    });
    c.add(QStringLiteral("SaveAsExcelDoc"), Takes(Text), [](CommandCall& call) {
        // The server and its first workbook are fetched outside Reported: a missing connection
        // stops the script, while a failed save is shown and logged and the script goes on.
        TExcelServer& excel = ConnectedExcel(call.engine);
        TExcelServer::OpenWorkbook& first = excel.First();
        const QString resources = ResourcesOf(call.engine, call.session);
        Reported(call.engine, "ERROR_IN_EXCEL_FILE_SAVING", [&] {
            // The name gets .XLS and is confined to the resources folder before CurrentFormatName
            // adjusts it to the format that WriteXlsx writes.
            const QString path = office::CurrentFormatName(
                office::ConfinedPath(resources, call.args.at(0) + QStringLiteral(".XLS"), true));
            office::WriteXlsx(first.book, path);
            // Reached only when the write succeeded, so after a failed save the workbook keeps its
            // former path, from which ShowExcel takes the file name.
            first.path = path;
        });
    });
    c.add(QStringLiteral("CloseExcelDoc"), Takes(), [](CommandCall& call) {
        TExcelServer& excel = ConnectedExcel(call.engine);
        // Called for its effect alone and ahead of Reported, so an error it raises stops the
        // script and the erase below is not reached.
        excel.First();
        // Erasing drops the workbook from memory without writing it, so changes not saved before
        // are lost. The next workbook then becomes the front one.
        Reported(call.engine, "ERROR_IN_EXCEL_FILE_CLOSING", [&] { excel.Workbooks.erase(excel.Workbooks.begin()); });
    });
    c.add(QStringLiteral("ShowExcel"), Takes(), [](CommandCall& call) {
        TExcelServer* excel = ExcelServer(call.engine, true);
        if (!excel)
            return;
        excel->Visible = true;
        for (const TExcelServer::OpenWorkbook& open : excel->Workbooks) {
            // A workbook marked unread is opened from its own file. The others are shown from
            // memory, so changes not yet saved appear too; one that has no path is shown as
            // Book.xlsx.
            if (open.unread)
                OpenShown(call.engine, open.path);  // its file is what a script made
            else
                ShowWorkbook(call.engine, call.session, open.book,
                             open.path.isEmpty() ? QStringLiteral("Book.xlsx") : QFileInfo(open.path).fileName());
        }
        // The host's field is tested before ScriptExcel is called, so showing asks for the script
        // Excel object only when one exists.
        if (TApplScriptHost* host = ApplScriptHost(call.engine); host && host->Office().ScriptExcel) {
            for (const TExcelServer::OpenWorkbook& open : ScriptExcel(call.engine)->Workbooks)
                ShowWorkbook(call.engine, call.session, open.book, QStringLiteral("Sheets.xlsx"));
        }
    });
    c.add(QStringLiteral("DisconnectExcel"), Takes(), [](CommandCall& call) {
        // This also quits a connected Excel, not just the connection, and without an application
        // host there is nothing to do.
        if (TApplScriptHost* host = ApplScriptHost(call.engine))
            DisconnectExcel(host->Office());
    });
    // Accepted, with nothing to do.
    c.add(QStringLiteral("Excel"), UpTo(Takes(), Text, 11), [](CommandCall&) {});
    // The sheet's file, rows and columns are asked, as the command always did; what it
    // would send is written by StringGridToExcelSheet.
    c.add(QStringLiteral("SendToExcel"), Takes(), [](CommandCall&) {
        UserInteraction& user = UserAtScreen();
        const QString title = QStringLiteral("ΠΑΡΑΜΕΤΡΟΣ");
        user.InputText(title, QStringLiteral("Διαδρομή\\Oνομα Αρχείου"), QString());
        user.InputText(title, QStringLiteral("Πλήθος Γραμμών"), QStringLiteral("100"));
        user.InputText(title, QStringLiteral("Πλήθος Στηλών"), QStringLiteral("100"));
    });
}

void RegisterScriptSheetBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    c.add(QStringLiteral("InitializeExSheets"), UpTo(Takes(), Text, 8), [](CommandCall& call) {
        TExcelServer* excel = ScriptExcel(call.engine);
        excel->Visible = true;
        office::Workbook book;
        int named = 0;
        // Counting stops at the first empty name, so "A", "B", "", "D" gives 2 and "D" is ignored.
        // The bound of 8 matches the signature and keeps the index in range.
        while (named < 8 && !call.args.at(named).isEmpty())
            ++named;
        // At least three sheets are made: two names give two named sheets and one without a name,
        // five names give five.
        for (int i = 0; i < std::max(named, 3); ++i)
            book.AddSheet(i < named ? call.args.at(i) : QString());
        excel->Workbooks.push_back({std::move(book), {}, {}});
    });
    auto& f = engine.functions();
    f.add(QStringLiteral("SaveDataToExcel"), Takes(Handle, Text).Returns(Text), [](FunctionCall& call) {
        // Only a query is accepted here, not the flat tables and table copies that DatasetOfHandle
        // also finds. Another handle leaves the result unset and the workbook untouched.
        const auto query = storage_handles::Find<TZQuery>(call.args.at(0));
        if (!query)
            return;
        TExcelServer* excel = ScriptExcel(call.engine);
        office::Sheet& sheet = excel->Worksheet(call.args.at(1));
        // The sheet and the book are passed together, so both have to come from the same workbook.
        call.result = office::WriteDatasetToSheet(*query, sheet, excel->First().book);
    });
    c.add(QStringLiteral("CreatePivotTable"), Takes().Optional({Whole, Text, Text}), [](CommandCall& call) {
        TExcelServer* excel = ScriptExcel(call.engine);
        TExcelServer::OpenWorkbook& open = excel->First();
        const int target = WholeOr(call.args.at(0), 1);
        // The target sheet defaults to 1 and must exist before a pivot table is made. The second
        // argument is not read.
        if (!open.book.SheetAt(target))
            throw EScriptError(QStringLiteral("The workbook has no sheet %1").arg(target));
        // The pivot table is kept with its workbook, because PivotFieldProp later changes this
        // same object and computes it again.
        open.pivot = ForScript(
            [&] { return office::NewPivotTable(open.book, QStringLiteral("ΔΕΔΟΜΕΝΑ"), call.args.at(2), target); });
        ForScript([&] { office::ComputePivot(open.book, *open.pivot); });
    });
    c.add(QStringLiteral("PivotFieldProp"), Takes(Text, Text, Text, Text), [](CommandCall& call) {
        TExcelServer* excel = ScriptExcel(call.engine);
        TExcelServer::OpenWorkbook& open = excel->First();
        if (!open.pivot)
            throw EScriptError(QStringLiteral("The workbook has no pivot table"));
        // The table is computed again only when the property call returns true. The first argument
        // is not read.
        if (office::SetPivotFieldProperty(*open.pivot, call.args.at(1), call.args.at(2), call.args.at(3)))
            ForScript([&] { office::ComputePivot(open.book, *open.pivot); });
    });
}

void RegisterNewWorkbookBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    // Writes a dataset to a new workbook saved under the name: a full path, or a name
    // inside the resources folder.
    c.add(QStringLiteral("SaveExcelSheetTbl"), Takes(Text, Handle), [](CommandCall& call) {
        // The handle is read as a number and turned back into text, so "007" looks up "7". A text
        // that is no number stops the script, while a number that names no dataset ends the
        // command quietly.
        const QString handle = QString::number(WholeStrict(call.args.at(1)));
        db::Dataset* data = DatasetOfHandle(handle);
        if (!data)
            return;
        const QString name = call.args.at(0);
        // A full path is used as it stands; only other names are confined to the resources folder.
        const QString path = office::IsPlainFullPath(name) ? name : ForScript([&] {
            return office::ConfinedPath(ResourcesOf(call.engine, call.session), name);
        });
        ForScript([&] { office::WriteXlsx(office::DatasetWorkbook(*data), office::CurrentFormatName(path)); });
    });
    c.add(QStringLiteral("StringGridToExcelSheet"), Takes(Handle, Text), [](CommandCall& call) {
        const office::TextGrid* grid = StringGridOfHandle(call.engine, call.args.at(0));
        if (!grid)
            throw EScriptError(
                QStringLiteral("StringGridToExcelSheet: \"%1\" names no string grid").arg(call.args.at(0)));
        // The name is fixed, and the numbered workbooks take theirs from it, so another export
        // into the same folder uses the same names.
        const QString target = ResourcesOf(call.engine, call.session) + QStringLiteral("/_DUMMY.XLS");
        // A failed save is logged and does not stop the script.
        if (!office::GridToWorkbooks(*grid, call.args.at(1), target))
            call.engine.host().LogException(QStringLiteral("StringGridToExcelSheet: a workbook could not be saved"));
        // Only the workbook numbered 1 is read back and shown, even when the grid was split over
        // several. The numbering and format calls here must give the name under which it was
        // written.
        if (call.engine.host().IsGuiMode())
            ShowWorkbook(call.engine, call.session,
                         office::ReadXlsx(office::CurrentFormatName(office::NumberedFileName(target, 1))),
                         QStringLiteral("_DUMMY1.xlsx"));
    });
}

}  // namespace

void RegisterExcelBuiltins(ScriptEngine& engine)
{
    RegisterCellBuiltins(engine);
    RegisterWorkbookBuiltins(engine);
    RegisterScriptSheetBuiltins(engine);
    RegisterNewWorkbookBuiltins(engine);
}

}  // namespace zentra
