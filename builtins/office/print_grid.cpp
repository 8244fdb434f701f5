/*
 * Registers the command that prints a grid from the form on top. It settles the form first, then
 * turns either a named string grid or the first data group's list into a print source, gathers the
 * options from the application's settings and the print dialog, and passes both to the page
 * printer. The checks for form, grid and application come before the dialog, so a script error
 * appears without the user being asked anything. A list prints from live rows, so its current
 * record is noted before printing and restored afterwards, also on failure.
 */
#include "builtins/office/print_grid.h"

#include "builtins/builtin_ports.h"
#include "builtins/forms/form_access.h"
#include "controls/dlist.h"
#include "controls/grid_print.h"
#include "core/context/gui_mode.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/hook_ports.h"
#include "platform/db/dataset.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QPrintDialog>
#include <QPrinter>

namespace zentra {

void RegisterPrintGridBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    // A named string grid of the top form, or the list of its first data group.
    engine.commands().add(QStringLiteral("PrintGrid"), Takes().Optional({Text}), [](CommandCall& c) {
        const BuiltinPorts& ports = Ports();
        HookFormPort* top = ports.HookTopForm ? ports.HookTopForm() : nullptr;
        TCustomForm* form = top ? top->FormWindow() : nullptr;
        TDForm* runForm = TopRunForm();
        // The hook's form takes precedence and the top run form is the fallback. A named grid is
        // searched in the form chosen here, whereas the unnamed case below works on the run form
        // alone.
        if (!form && runForm)
            form = runForm;
        if (!form)
            throw EScriptError(QStringLiteral("PrintGrid: there is no form to print from"));
        const QString& name = c.args.at(0);
        PrintGridSource source;
        TDList* list = nullptr;
        if (name.isEmpty()) {
            // Without a run form there is no list either, so the check below also guards the
            // dereference of runForm.
            list = runForm ? FirstDataList(*runForm) : nullptr;
            if (!list)
                throw EScriptError(QStringLiteral("PrintGrid: the form's first data group shows no list"));
            source = ListGridSource(*list, *runForm, c.engine, c.session);
        } else {
            auto* grid = dynamic_cast<TStringGrid*>(form->FindComponent(name));
            if (!grid)
                throw EScriptError(QStringLiteral("PrintGrid: the form has no string grid \"%1\"").arg(name));
            source = StringGridSource(*grid, form->Caption(), form->Font()->ToQFont());
        }
        const ProcessContext* process = ProcessContext::Instance();
        if (!process)
            throw EScriptError(QStringLiteral("PrintGrid: there is no application to print for"));
        PrintGridOptions options;
        // Only the value 1 turns the date and time on.
        options.printDateTime = process->Settings.PrintDateTime == 1;
        options.pageWord = TranslateText(c.session, QStringLiteral("Page"));
        // The dialog chooses the printer (or a PDF file) and the pages; printing goes
        // ahead with pages 1 to 1000 whatever it answers.
        if (IsGuiMode()) {
            QPrinter chosen(QPrinter::HighResolution);
            QPrintDialog dialog(&chosen);
            dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection);
            dialog.setMinMax(1, 100000);
            // Set before the dialog opens, so it starts with this range filled in.
            chosen.setFromTo(1, 1000);
            if (dialog.exec() == QDialog::Accepted) {
                // A first page of 0 means that no range was set; the options then keep the range
                // they started with.
                if (chosen.fromPage() > 0) {
                    options.fromPage = chosen.fromPage();
                    options.toPage = chosen.toPage();
                }
                // Either the PDF file or the printer name is filled in, never both; a cancelled
                // dialog leaves both at their defaults.
                if (chosen.outputFormat() == QPrinter::PdfFormat)
                    options.pdfFile = chosen.outputFileName();
                else
                    options.printerName = chosen.printerName();
            }
        }
        // The list's rows come back to the record they stood on.
        db::Dataset* rows = list ? list->Rows() : nullptr;
        // 0 stands for no list, and no position is restored for it. The number has to be taken
        // before printing, which can move the dataset.
        const int current = rows ? rows->recNo() : 0;
        try {
            PrintGridPages(source, options);
        } catch (...) {
            if (rows && current > 0)
                rows->setRecNo(current);
            // The original exception goes on to the script once the rows are back in place.
            throw;
        }
        if (rows && current > 0)
            rows->setRecNo(current);
    });
}

}  // namespace zentra
