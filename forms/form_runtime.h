#pragma once
// The form runtime of a process: what its forms share (the host a form asks, form_host.h:
// the script engine that compiles their code, the process's settings, the ports to the
// layers above; the table of element kinds) and the application's form services: opening
// a form in every mode, closing it with or without saving, the top form, finding a form by
// its resource name and recomputing function fields. One object per process, made by the
// composition root, which also fills its ports and binds the application object's slots of
// "the form runtime" to it.

#include "forms/data_list_port.h"
#include "forms/field_ui_state.h"
#include "forms/form_elements.h"
#include "forms/form_host.h"
#include "forms/form_task.h"
#include "platform/ui/component.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zentra {

class TToolPanel;

class Arguments;
class ProcessContext;
class ScriptEngine;
class TDataPanel;
class TDForm;
class TDPanel;
class TZThread;
namespace db {
class Dataset;
}

// An open request: the mode word, the option text and the data arguments, as the open
// built-ins pass them (at most 31 texts).
struct FormOpenRequest {
    QStringList Arguments;
    bool Modal = false;
    bool Top = false;                 // no effect on the form
    bool Right = false;               // docked in the right pager
    void* CallerProcedure = nullptr;  // the TProcedure whose script opened the form
    // The session the form works in: the opener's (the session of the script's call).
    TZThread* Session = nullptr;
};

// A parameter of a report form, which a parameter dialog opened from it ("RF=1") asks
// for: the dialog's field that stands for it (the field's variable name), the variable of
// the report form's code that takes the value, and the caption its field shows (empty:
// the field's own prompt).
struct ReportParameter {
    QString Field;
    QString Variable;
    QString Caption;
};

// The form-level events of the table-event protocol.
namespace form_event {
constexpr int Opened = 4001;
constexpr int CloseQuery = 4002;
constexpr int ClosedSaved = 4003;
constexpr int Closed = 4004;
}  // namespace form_event

// The open step after a form's files are read, which only builds the form: its code is
// compiled as it stood at the first data-group record (TDForm::CodeCut), and then
// "Panels_Start" fires; a form whose files hold no data group compiles all its code and
// fires nothing.
void CompileReadFormCode(TDForm& form);

class FormRuntime : public FormHost {
public:
    FormRuntime(ProcessContext& context, ScriptEngine& engine);
    ~FormRuntime() override;

    FormRuntime* Runtime() const override { return const_cast<FormRuntime*>(this); }

    // How the list of a group that shows as a grid is made when its form file has none.
    DataListMaker Lists;

    // --- The form services ---
    // Creates, loads, opens and shows a form; the form when it is still open afterwards
    // (a form closed by its own start, a printed form or a refused one gives null). A form
    // file that cannot be read is refused with one message naming the file and the fault.
    TDForm* OpenForm(const FormOpenRequest& request);
    // Saves and closes a form, or keeps it open when a check refuses; true when it closed.
    bool CloseForm(TDForm* form, const FormCloseRequest& request) override;
    // The form of the main pager's active page, else the first plain run-time form.
    TDForm* FindTopForm() const;
    // The open form loaded from that resource (letter case ignored).
    TDForm* FByResName(const QString& name) const;
    // Recomputes the fields whose value is a function expression.
    void LoadEditFields(TDForm* form, int line);
    // Every open browse form reads its rows again with its own filter, the current row
    // kept: their records changed elsewhere (a job the user acted on).
    void RereadBrowses();

    // The table-event dispatcher of form events (4001 to 4004); false refuses. Unset:
    // every event passes.
    std::function<bool(int event, TDForm& form)> TableEvent;
    // Told when an opened form is about to show (its start events have run), so the shell
    // can give it its design pop-up menu and, a browse form, the menu of its saved filters.
    std::function<void(TDForm& form)> FormMenus;
    // The report layer, above this one, takes over a form opened in ptReport or ptPrint once
    // its start events have run: it shows the form's report page (ptReport) or prints it
    // (ptPrint). Unset: such a form opens as a plain form and a ptPrint form just closes.
    std::function<void(TDForm& form)> OpenReport;
    // The parameters of a report form, for a parameter dialog opened from it; none for a form
    // that holds no report page. The report layer fills it; unset: no form holds one.
    std::function<std::optional<std::vector<ReportParameter>>(const TDForm& form)> ReportParameters;
    // Fills a form's "Documents" tool panel with the frame of the record's documents; the
    // documents layer sets it. Unset: the panel stays empty.
    std::function<void(TDForm& form, TToolPanel& panel)> FillDocumentsPanel;
    // Record locks, kept on the server by the documents layer: a form in ptEdit asks for its
    // record's lock as it starts and gives it back as it closes. TakeRecordLock answers the
    // user who holds the record (empty: the form holds it now) and raises when it could not
    // ask. Unset: forms take no locks.
    std::function<QString(TDForm& form)> TakeRecordLock;
    std::function<void(TDForm& form)> GiveBackRecordLock;
    // A form closed while it is designed leaves design mode first: the designer, above this
    // layer, ends its design (saving a changed design) and lets go of the form. Unset: the
    // form's design flag just clears.
    std::function<void(TDForm& form)> EndDesign;

private:
    bool dispatch(int event, TDForm& form);
    void showFields(TDataPanel& group);
    bool showList(TDataPanel& group);  // false: the group does not show as a grid
    void showChildLists(TDataPanel& group);
    void refuse(TDForm* form, const QString& file, const QString& fault);

    // The steps of an open, in their order.
    void openSteps(TDForm& form, const FormOpenRequest& request, TTask task);
    void readForm(TDForm& form, const FormOpenRequest& request, TTask task);
    void openDataGroups(TDForm& form, const QStringList& arguments);
    void bindStepAgent(TDForm& form, const FormOpenRequest& request);
    void startForm(TDForm& form, TTask task);
    void takeRecordLock(TDForm& form);
    bool runStartEvents(TDForm& form, const Arguments& arguments);  // false: the form went
    bool closeRequestedByStart(TDForm& form);
    bool prepareForm(TDForm& form, TTask task);  // false: the form went
    void askParametersAndFocus(TDForm& form, const FormOpenRequest& request, TTask task);
    void showOpenedForm(TDForm& form, const FormOpenRequest& request, TTask task);

    // The steps of a close, in their order.
    // Whether to save, once the questions and checks are through; none keeps the form open.
    std::optional<bool> decideClose(TDForm& form, const FormCloseRequest& request);
    bool takeCurrentEdit(TDForm& form);         // false: the field refused its text
    bool saveForm(TDForm& form, QString& key);  // false: not saved, the form stays
    void endForm(TDForm& form, const FormCloseRequest& request, bool saved, bool stay, const QString& key);
    void releaseForm(TDForm& form);
    void showSavedInCaller(TDForm& caller, const QString& key, TTask savedTask, const QString& savedKeyField);
};

// A form reaches scripts as its TDForm pointer (the engine's ControlRef); the live form a
// reference names, or none.
TDForm* LiveForm(const void* reference);

// Binds the built-ins that open, close and copy forms to the runtime's script engine.
void RegisterFormCommands(FormRuntime& runtime);

}  // namespace zentra
