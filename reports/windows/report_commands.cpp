#include "reports/windows/report_commands.h"

#include "builtins/forms/form_access.h"
#include "core/context/gui_mode.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/format/number_text.h"
#include "reports/report_document.h"
#include "reports/report_form.h"
#include "reports/windows/report_ports.h"
#include "reports/windows/report_printing.h"
#include "reports/windows/report_view.h"
#include "reports/windows/report_window.h"
#include "script/builtin_args.h"
#include "script/engine.h"

#include <QDir>
#include <QFileInfo>

namespace zentra {

namespace {

constexpr int kAllPages = 1000000;
constexpr int kDraftLastPage = 1000;

// The report parameters a form's script links ("RepLinkField"), kept with the form from its
// start on, before its report opens, for the parameter dialogs opened from it.
class TReportLinks : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<ReportParameter> Parameters;

    static TReportLinks* Of(const TDForm& form)
    {
        for (int i = 0; i < form.ComponentCount(); ++i)
            if (auto* links = dynamic_cast<TReportLinks*>(form.Components(i)))
                return links;
        return nullptr;
    }
};

std::optional<std::vector<ReportParameter>> ReportParametersOf(const TDForm& form)
{
    if (!reports::FindReportPage(form))
        return std::nullopt;
    const TReportLinks* links = TReportLinks::Of(form);
    return links ? links->Parameters : std::vector<ReportParameter>{};
}

TReportWindow* ReportOfCall(const CommandCall& call)
{
    return TReportWindow::Of(WindowRunForm(call));
}

// A command that acts on the report of the window form. With `passOn`, any other form goes
// to the handler the name had before; without, such a form has nothing for it to do.
void AddReportCommand(ScriptEngine& engine, const QString& name, Signature signature,
                      std::function<void(TReportWindow&, CommandCall&)> onReport, bool passOn = false)
{
    const std::shared_ptr<CommandHandler> earlier = passOn ? engine.commands().find(name) : nullptr;
    engine.commands().add(name, std::move(signature), [earlier, onReport](CommandCall& call) {
        if (TReportWindow* report = ReportOfCall(call)) {
            onReport(*report, call);
            return;
        }
        if (earlier && *earlier)
            (*earlier)(call);
    });
}

// The pages a print form asks for by its option "Ask": two numbers, each less one.
std::optional<std::pair<int, int>> AskPages()
{
    UserInteraction& user = UserAtScreen();
    const QString from = user.InputText(QStringLiteral("ΕΚΤΥΠΩΣΗ"), QStringLiteral("Από Σελίδα"), QString());
    if (from.isEmpty())
        return std::nullopt;
    const QString to = user.InputText(QStringLiteral("ΕΚΤΥΠΩΣΗ"), QStringLiteral("Εως και Σελίδα"), QString());
    if (to.isEmpty())
        return std::nullopt;
    return std::pair{int(StrToInt64Safe(from, 1)) - 1, int(StrToInt64Safe(to, 1)) - 1};
}

// A ptPrint form prints itself as its open arguments say: element 3 the output ("Ascii"
// text to the draft printer, anything else the printer) and element 4 the pages ("All",
// "Ask" the user for the first and last, anything else the print dialog, or pages 0 to
// 1000 of text).
void PrintOnOpen(TReportWindow& report)
{
    const QStringList arguments = report.Form().OpenArguments();
    const bool text = arguments.value(3).compare(u"Ascii", Qt::CaseInsensitive) == 0;
    const QString pages = arguments.value(4);
    std::optional<std::pair<int, int>> range;
    if (pages.compare(u"All", Qt::CaseInsensitive) == 0)
        range = std::pair{0, kAllPages};
    else if (pages.compare(u"Ask", Qt::CaseInsensitive) == 0 && !(range = AskPages()))
        return;
    if (text) {
        if (!range)
            range = std::pair{0, kDraftLastPage};
        const ProcessContext* process = ProcessContext::Instance();
        QString target = process ? process->Settings.DraftPrinter : QString();
        TZThread* session = report.Form().Session();
        if (!target.isEmpty() && QFileInfo(target).isRelative() && session && session->Application)
            target = QDir(ResolvePath(session->Application->ResourceFolder)).filePath(ResolvePath(target));
        WriteReportText(report.Document(), target, range->first, range->second);
        return;
    }
    if (!range) {
        report.PrintWithDialog({});
        return;
    }
    ReportPrintChoice choice;
    choice.first = range->first;
    choice.last = range->second;
    PrintReportPages(report.Document(), choice, report.Form().Caption());
}

void OpenReportForm(TDForm& form)
{
    TReportWindow* report = TReportWindow::Open(form);
    if (!report)
        return;
    try {
        if (form.Mode() == TTask::ptPrint) {
            PrintOnOpen(*report);
            return;
        }
        const QStringList arguments = form.OpenArguments();
        for (int i = 2; i < arguments.size(); ++i)
            if (arguments[i].compare(u"formview", Qt::CaseInsensitive) == 0)
                report->View()->SetListView(true);
        if (report->View()->CanFocus())
            report->View()->SetFocus();
    } catch (const std::exception& e) {
        LogError(e);
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
}

// The report's rows as a workbook in the user's "My Edits" folder, which the user's
// spreadsheet program opens.
void ExportReportRows(TReportWindow& report, const CommandCall& call)
{
    TZThread* session = call.session ? call.session : report.Form().Session();
    if (!session || !session->Application)
        return;
    const QString folder = ResolvePath(session->Application->MyEditsFolder);
    QDir().mkpath(folder);
    const QString path =
        QDir(folder).filePath(QFileInfo(report.Form().ResourceName()).completeBaseName() + QStringLiteral(".xlsx"));
    BusyCursorScope busy;
    report.Document().ExportRows(path);
    if (auto* ports = ProcessPort<ReportPorts>(); IsGuiMode() && ports && ports->OpenWithShell)
        ports->OpenWithShell(path);
}

}  // namespace

void RegisterReportWindows(FormRuntime& runtime)
{
    using namespace builtin_kinds;
    runtime.OpenReport = OpenReportForm;
    runtime.ReportParameters = ReportParametersOf;
    ScriptEngine& engine = runtime.Engine();

    AddReportCommand(
        engine, QStringLiteral("Print"), Takes().Optional({Text}),
        [](TReportWindow& report, CommandCall& call) {
            if (IsGuiMode())
                report.PrintWithDialog(call.args.at(0));
        },
        true);
    AddReportCommand(engine, QStringLiteral("PrintAscii"), Takes(),
                     [](TReportWindow& report, CommandCall&) { report.PrintDraft(); });
    AddReportCommand(engine, QStringLiteral("PreviewAscii"), Takes(), [](TReportWindow& report, CommandCall&) {
        try {
            report.PreviewDraft();
        } catch (const std::exception& e) {
            LogError(e);  // the preview closes and the script goes on
        }
    });
    const std::pair<const char*, int> browse[] = {
        {"BrowseFirst", 0}, {"BrowseNext", 1}, {"BrowsePrior", -1}, {"BrowseLast", 2}};
    for (const auto& [name, how] : browse)
        AddReportCommand(
            engine, QString::fromLatin1(name), Takes(),
            [how](TReportWindow& report, CommandCall&) {
                if (IsGuiMode())
                    report.Browse(how);
            },
            true);
    AddReportCommand(
        engine, QStringLiteral("ChangeView"), Takes(),
        [](TReportWindow& report, CommandCall&) { report.ToggleListView(); }, true);
    // A link is kept from the report form's start on, before its report opens.
    engine.commands().add(QStringLiteral("RepLinkField"), Takes(Text, Text).Optional({Text}), [](CommandCall& call) {
        TDForm* form = WindowRunForm(call);
        if (!IsGuiMode() || !form || !reports::FindReportPage(*form) || (call.count != 2 && call.count != 3))
            return;
        TReportLinks* links = TReportLinks::Of(*form);
        if (!links)
            links = new TReportLinks(form);
        links->Parameters.push_back({call.args.at(0), call.args.at(1), call.count == 3 ? call.args.at(2) : QString()});
    });
    // The records of the current group of a level so far, from 1, in the report whose cell
    // asks (the cell's expression runs for its report's form).
    engine.functions().add(QStringLiteral("GetOmadLine"), Takes(Text).Returns(Text), [](FunctionCall& call) {
        const TReportWindow* report = TReportWindow::Of(LiveForm(call.control));
        call.result = report
                          ? QString::number(report->Document().GroupLine(int(StrToInt64Safe(call.args.at(0), 0))) + 1)
                          : QString();
    });
    AddReportCommand(engine, QStringLiteral("CreateRepSheet"), Takes(),
                     [](TReportWindow& report, CommandCall& call) { ExportReportRows(report, call); });
}

}  // namespace zentra
