#pragma once
// What a form and its fields ask of the runtime that opened them, without the form services
// above them (form_runtime.h): the script engine, the process's settings and clock, the
// main window's pagers, the form opened last, the panel that has the keyboard and the close
// of a form. The runtime is the one host; forms and fields reach it as their FormHost, so
// that the runtime may include them and they never include the runtime.

#include "forms/field_ui_state.h"
#include "forms/form_elements.h"
#include "forms/form_ports.h"
#include "platform/ui/component.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

struct ApplSettings;
class FormDock;
class FormRuntime;
class ProcessContext;
class ScriptEngine;
class TDForm;
class TDPanel;
namespace db {
class Dataset;
}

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

class FormHost {
public:
    FormHost(ProcessContext& context, ScriptEngine& engine);
    virtual ~FormHost();
    FormHost(const FormHost&) = delete;
    FormHost& operator=(const FormHost&) = delete;

    // The runtime itself, for the form services it adds.
    virtual FormRuntime* Runtime() const = 0;
    // Saves and closes a form, or keeps it open when a check refuses; true when it closed.
    virtual bool CloseForm(TDForm* form, const FormCloseRequest& request) = 0;

    ScriptEngine& Engine() const { return m_engine; }
    // Forms are built without their user interface (the process's help mode): they fire
    // no events.
    bool NoUserInterface() const;
    const ApplSettings& Settings() const;
    // The application's clock (tests set it to cross midnight).
    QDateTime Now() const;
    // Panels scroll on the mouse wheel only while it is set (modal dialogs clear it).
    bool WheelScrolling() const;
    // Whether the process has a main window, and its pagers that dock run-time forms.
    bool HasMainWindow() const;
    FormDock* Dock() const;
    // The main window's screen-update bracket; nothing without a main window.
    void ScreenUpdate(bool begin) const;
    // The form opened last: the caller of the next form, and the current form of scripts.
    TDForm*& OpenedLast();
    // The open options scripts queue for the next form that opens ("HideField;NAME"): that
    // form applies them in order and empties the queue.
    void QueueOpenOption(const QString& entry);
    QStringList& OpenOptions();
    // The panel of the data group that has the keyboard.
    TDPanel* CurrentPanel() const;
    void SetCurrentPanel(TDPanel* panel);

    // Which class reads each record kind of a form file.
    FormElementKinds Elements;
    // What the layers above fill in.
    FormPorts Ports;
    // Told when a form goes, so that what the form owned elsewhere (the queries of its
    // code's "start_sql" blocks) goes with it.
    std::function<void(TDForm& form)> FormFreed;
    // The query a form's own code declared under that name ("start_sql"), which a group
    // over "QRY.<name>" reads; none when the script layer is not wired.
    std::function<db::Dataset*(TDForm& form, const QString& name)> FormQueries;
    // Makes the visible list of a field's drop-down; unset: a plain list of the rows.
    FieldSelectionListFactory SelectionLists;
    // Filters the list of a browse form by its search fields' conditions and the given
    // one, moving as the code says (4 keeps the page); the list layer fills it.
    std::function<void(TDForm* form, const QString& condition, int code)> BrowseFilter;

protected:
    ProcessContext& m_context;
    ScriptEngine& m_engine;

private:
    TRef<TDPanel> m_currentPanel;
    TDForm* m_openedLast = nullptr;  // while Ports.OpenedLast is unset
    QStringList m_openOptions;       // while Ports.OpenOptions is unset
};

// The screen-update bracket of a host, closed on every path.
class ScreenUpdateScope {
public:
    explicit ScreenUpdateScope(const FormHost& host) : m_host(host) { m_host.ScreenUpdate(true); }
    ~ScreenUpdateScope() { m_host.ScreenUpdate(false); }
    ScreenUpdateScope(const ScreenUpdateScope&) = delete;
    ScreenUpdateScope& operator=(const ScreenUpdateScope&) = delete;

private:
    const FormHost& m_host;
};

}  // namespace zentra
