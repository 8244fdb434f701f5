/*
 * Registers the script commands that open cube reports and feed them, each as a lambda in the
 * engine's command table. The feeding commands go through one helper that finds the form by its
 * address, runs the step and turns an exception into a message. Facts, dimensions and measures
 * have to be given before the activate command, because activation builds from what the form has
 * collected by then. The commands that open windows capture the runtime by reference, so it must
 * outlive them.
 */
#include "reports/cube/cube_builtins.h"

#include "builtins/data/table_object_handles.h"
#include "core/context/gui_mode.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "cube/cube_script.h"
#include "forms/form_runtime.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/application.h"
#include "reports/cube/cube_report_form.h"
#include "reports/cube/mis_designer.h"
#include "script/builtin_args.h"
#include "script/builtin_signature_up_to.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "storage/resources/project_folders.h"

#include <QDir>

namespace zentra {

namespace {

// Runs a feeding step on the call's cube form; a failure becomes the user's message.
template <class Call, class F>
void feed(const Call& call, const char* word, F step)
{
    // Address 0 returns before the lookup and so stays silent, while any other address without a
    // cube form ends in a message. The test stands outside the try, so an exception from HandleArg
    // would reach the script.
    if (HandleArg(call.args.at(0)) == 0)
        return;
    try {
        TPivotCubeForm* form = CubeFormAt(call.args.at(0));
        if (!form)
            throw Exception(QStringLiteral("%1 is no cube report form").arg(call.args.at(0)));
        step(*form);
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   QString::fromLatin1(word) + u' ' + QString::fromUtf8(e.what()));
    }
}

}  // namespace

void RegisterCubeReports(FormRuntime& runtime)
{
    using namespace builtin_kinds;
    auto& c = runtime.Engine().commands();
    c.add(QStringLiteral("OpenMISReport"), UpTo(Takes(Text), Text, 7), [&runtime](CommandCall& call) {
        TZThread& session = CallSession(call);
        if (!IsGuiMode())
            return;
        auto* form = new TPivotCubeForm(Application(), &runtime);
        // The session has to be set before loading, since LoadView answers false without one.
        form->SetSession(&session);
        try {
            form->ReportPath = QDir(ResolvePath(ResourceFolderOf(session))).filePath(call.args.at(0));
            form->LoadCubeScript();
            // The view needs all three values, so a call with only the file and the mode opens the
            // plain report. It comes after the script has run because LoadCubeScript sets the name
            // views are stored under and ApplyView raises without a built cube.
            if (call.count > 2 && call.args.at(1) == cube::kViewMode && !form->LoadView(call.args.at(2)))
                UserAtScreen().ShowMessage(
                    QStringLiteral("A_USERS_MESSAGE"),
                    QStringLiteral("The cube report \"%1\" has no view \"%2\"").arg(form->FormName(), call.args.at(2)));
        } catch (...) {
            // The constructor has already given this form the name scripts search for; deleting it
            // hands the name back to an older cube form.
            delete form;
            throw;
        }
        form->Show();
    });
    c.add(QStringLiteral("OpenMISDesigner"), Takes(), [&runtime](CommandCall& call) {
        TZThread& session = CallSession(call);
        if (IsGuiMode())
            OpenMisDesigner(runtime, session);
    });
    c.add(QStringLiteral("PivotCube_SetFactsData"), Takes(Handle, Handle), [](CommandCall& call) {
        if (HandleArg(call.args.at(1)) == 0)
            return;
        feed(call, "SetFactsData", [&call](TPivotCubeForm& form) {
            // The query is looked up inside the step, so a failure here is told to the user like
            // any other feeding failure.
            const TableObject query = RequireTableObject(call.args.at(1), QStringLiteral("SetFactsData"));
            form.SetFactsData(*query.Rows());
        });
    });
    c.add(QStringLiteral("PivotCube_SetDimension"), Takes(Handle, Text, Text), [](CommandCall& call) {
        feed(call, "SetDimension",
             [&call](TPivotCubeForm& form) { form.SetDimension(call.args.at(1), call.args.at(2)); });
    });
    c.add(QStringLiteral("PivotCube_SetMeasure"), Takes(Handle, Text, Text), [](CommandCall& call) {
        feed(call, "SetMeasure", [&call](TPivotCubeForm& form) { form.SetMeasure(call.args.at(1), call.args.at(2)); });
    });
    c.add(QStringLiteral("PivotCube_Activate"), Takes(Handle),
          [](CommandCall& call) { feed(call, "Activate", [](TPivotCubeForm& form) { form.ActivateCube(); }); });
    // This command does not use the feed helper: its exceptions reach the script, and a form of
    // another class is passed over silently.
    c.add(QStringLiteral("set_pivot_config"), Takes(Handle, Handle), [](CommandCall& call) {
        // Both addresses are converted strictly; the row is looked for only for a cube form.
        const qint64 formAddress = StrictIntArg(call, 0);
        const qint64 rowHandle = StrictIntArg(call, 1);
        TPivotCubeForm* form = CubeFormAt(QString::number(formAddress));
        if (!form)
            return;
        const TableObject row = RequireTableObject(QString::number(rowHandle), QStringLiteral("set_pivot_config"));
        // CurrentView raises when no cube is built, which happens before StoreSavedView is
        // entered, so the row is not touched.
        cube::StoreSavedView(*row.Rows(), form->CurrentView());
    });
}

}  // namespace zentra
