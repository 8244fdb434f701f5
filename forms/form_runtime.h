#pragma once
// The form runtime of a process: what its forms share (the application object, the script
// engine that compiles their code, the table of element kinds) and the application's form
// services: opening a form in every mode, closing it with or without saving, the top form,
// finding a form by its resource name and recomputing function fields. One object per
// process, made by the composition root, which also binds the application object's slots
// of "the form runtime" to it (RegisterFormServices).

#include "forms/data_list_port.h"
#include "forms/field_ui_state.h"
#include "forms/form_elements.h"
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

struct ApplServices;
struct ApplSettings;
class FormDock;
class ScriptEngine;
class TDAppl;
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
};

// How a close goes: save the data, ask first, stay open for the next record (ptAppend),
// forward the record in the workflow.
struct FormCloseRequest {
    bool Save = false;
    bool Ask = false;
    bool Stay = false;
    bool Forward = false;
    // The user has already agreed to the deletion the save makes: it is not asked again.
    bool DeletionAgreed = false;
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

class FormRuntime {
public:
    FormRuntime(TDAppl& appl, ScriptEngine& engine);
    ~FormRuntime();
    FormRuntime(const FormRuntime&) = delete;
    FormRuntime& operator=(const FormRuntime&) = delete;

    TDAppl& Appl() const { return m_appl; }
    ScriptEngine& Engine() const { return m_engine; }
    // The main session context of the application; none in a bare process.
    TZThread* Session() const;
    // Scripts set the application's "no user interface" flag: forms then fire no events.
    bool NoUserInterface() const;

    // --- What forms read of the application object, so that they need not include it ---
    const ApplSettings& Settings() const;
    ApplServices& Services() const;
    // The pagers of the main window that dock run-time forms; none without such a window.
    FormDock* Dock() const;
    // The application's clock (tests set it to cross midnight).
    QDateTime Now() const;
    // Panels scroll on the mouse wheel only while it is set (modal dialogs clear it).
    bool WheelScrolling() const;

    // Which class reads each record kind of a form file.
    FormElementKinds Elements;
    // How the list of a group that shows as a grid is made when its form file has none.
    DataListMaker Lists;
    // The query a form's own code declared under that name ("start_sql"), which a group
    // over "QRY.<name>" reads; none when the script layer is not wired.
    std::function<db::Dataset*(TDForm& form, const QString& name)> FormQueries;

    // --- The form services ---
    // Creates, loads, opens and shows a form; the form when it is still open afterwards
    // (a form closed by its own start, a printed form or a refused one gives null). A form
    // file that cannot be read is refused with one message naming the file and the fault.
    TDForm* OpenForm(const FormOpenRequest& request);
    // Saves and closes a form, or keeps it open when a check refuses; true when it closed.
    bool CloseForm(TDForm* form, const FormCloseRequest& request);
    // The form of the main pager's active page, else the first plain run-time form.
    TDForm* FindTopForm() const;
    // The open form loaded from that resource (letter case ignored).
    TDForm* FByResName(const QString& name) const;
    // Recomputes the fields whose value is a function expression.
    void LoadEditFields(TDForm* form, int line);

    // The open options scripts queue for the next form that opens ("HideField;NAME"),
    // kept by the application object: that form applies them in order and empties the
    // queue.
    void QueueOpenOption(const QString& entry);
    QStringList& OpenOptions();

    // The panel of the data group that has the keyboard.
    TDPanel* CurrentPanel() const { return m_currentPanel.get(); }
    void SetCurrentPanel(TDPanel* panel);

    // The table-event dispatcher of form events (4001 to 4004); false refuses. Unset:
    // every event passes.
    std::function<bool(int event, TDForm& form)> TableEvent;
    // Told when a form goes, so that what the form owned elsewhere (the queries of its
    // code's "start_sql" blocks) goes with it.
    std::function<void(TDForm& form)> FormFreed;
    // Told when an opened form is about to show (its start events have run), so the shell
    // can give it its design pop-up menu and, a browse form, the menu of its saved filters.
    std::function<void(TDForm& form)> FormMenus;
    // Makes the visible list of a field's drop-down; unset: a plain list of the rows.
    FieldSelectionListFactory SelectionLists;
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

private:
    bool dispatch(int event, TDForm& form);
    void showFields(TDataPanel& group);
    bool showList(TDataPanel& group);  // false: the group does not show as a grid
    void showChildLists(TDataPanel& group);
    void openSteps(TDForm& form, const FormOpenRequest& request, TTask task);
    void refuse(TDForm* form, const QString& file, const QString& fault);

    TDAppl& m_appl;
    ScriptEngine& m_engine;
    TRef<TDPanel> m_currentPanel;
};

// A form reaches scripts as its TDForm pointer (the engine's ControlRef); the live form a
// reference names, or none.
TDForm* LiveForm(const void* reference);

// Binds the application object's slots of the form runtime to `runtime`, the built-ins
// that open, close and copy forms to its script engine, and the reader of form fields to
// embedded SQL.
void RegisterFormServices(TDAppl& appl, FormRuntime& runtime);

}  // namespace zentra
