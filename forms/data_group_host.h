#pragma once
// What a data group needs of the run-time form that holds it, and of the form panel that
// shows its fields. The form (TDForm) and its panels (TDPanel) implement these; the data
// groups, their fields and the form's record fetch and save work only through them, so
// they run the same under a real form, a headless one and a test's small fake.

#include "forms/form_task.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

class ScriptAgent;

namespace db {
class Dataset;
}
class TComponent;
class TDataPanel;
class TEdit1;
class TZThread;

// The form panel that shows one data group's fields (the group's view).
class TDataGroupView {
public:
    virtual ~TDataGroupView() = default;

    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString& caption) = 0;
    // The name of the group's source, which the panel shows in the designer.
    virtual void SetSourceName(const QString& name) = 0;
    // The data-entry fields placed directly on the panel, in component order.
    virtual std::vector<TEdit1*> Fields() = 0;
    // The group of the panel this panel lies on (a detail zone's master), or none.
    virtual TDataPanel* ParentPanelGroup() = 0;
    // Record lines (the panel's own rules): prepare the lines (1: a detail zone may grow
    // them) and load one line, or every line with -2. Panels without lines load their
    // fields from the group's current record.
    virtual void PrepareLines(int expand) = 0;
    virtual void LoadLines(int line) = 0;
    // The panel's picture and its vertical scroll range (rows - 1) for a lines panel.
    virtual void ShowPicture(bool /*generate*/) {}
    virtual void SetRowRange(int /*maximum*/) {}
};

// What a form measured of the work done on it, sent with its save for the update log:
// the days it has been open and the keys typed into its fields (printable keys,
// Backspaces, other keys).
struct TFormMeasures {
    double openDays = 0;
    int typedKeys = 0, backspaces = 0, otherKeys = 0;
};

// The run-time form, as its data groups see it.
class TDataGroupHost {
public:
    virtual ~TDataGroupHost() = default;

    // The session context the form works on (its schema, connection and dialect).
    virtual TZThread* Session() = 0;
    // The component that owns the groups, their fields and their bindings.
    virtual TComponent* FormComponent() = 0;
    // The form's resource name ("CUSTOMER_E.FM"); every message about its data names it.
    virtual QString ResourceName() const = 0;

    // The application's no-user-interface flag: no events, no fetch.
    virtual bool NoUserInterface() const = 0;
    // A run with windows (the main window is up); headless forms and servers are not.
    virtual bool Interactive() const = 0;
    // The application setting "Save a Form(1/0)" is 1: groups open no data.
    virtual bool DataOpeningOff() const = 0;

    virtual TTask Mode() const = 0;
    virtual void SetMode(TTask mode) = 0;
    virtual bool Designing() const = 0;
    // Set when a headless browse form leaves its query closed.
    virtual bool NoUiBrowse() const = 0;
    virtual void SetNoUiBrowse(bool on) = 0;
    virtual QString Title() const = 0;
    virtual void SetCaptionAndTitle(const QString& caption, const QString& title) = 0;

    // The arguments the form was opened with; element 0 names the first group's source.
    virtual QStringList OpenArguments() const = 0;

    // The form's top-level data groups, in file order.
    virtual int GroupCount() const = 0;
    virtual TDataPanel* Group(int index) = 0;
    // The group a link names: the first other group of this form, then of the other open
    // forms, whose "Table" is `table`; none in a run without windows or when there is none.
    virtual TDataPanel* FindLinkedGroup(const TDataPanel& asking, const QString& table) = 0;
    // A dataset component of the form (a query or an in-memory table) of that name.
    virtual db::Dataset* FormDataset(const QString& name) = 0;

    // The form's data-entry fields, in component order, and the one that has the focus.
    virtual std::vector<TEdit1*> DataFields() = 0;
    virtual TEdit1* CurrentField() = 0;

    // A "?" link: the value of the field `name` on the form that opened this one (a
    // child group looks on its own form first). False when no such field is there.
    virtual bool OpenerFieldValue(const QString& name, bool ownFormFirst, QString& value) = 0;
    // A variable of the agent the form serves ("OV_PROCESS", "RNAME"); empty without one.
    virtual QString AgentValue(const QString& name) = 0;
    // The agent of the workflow step the form was opened for; none for most forms.
    virtual ScriptAgent* Agent() const { return nullptr; }
    // What the form measured so far; nothing for hosts that are no form of the user's.
    virtual TFormMeasures Measures() const { return {}; }

    // Fires a form event by name ("Panel_ORDERS_BeforeLoad"); nothing while the form
    // fires no events.
    virtual void FireFormEvent(const QString& name) = 0;
    // The translated text of a message key ("frm_modify").
    virtual QString Translate(const QString& key) = 0;
    // A message to the user (a message key and its arguments); headless runs log it.
    virtual void ShowUserMessage(const QString& key, const QStringList& arguments) = 0;
};

// A caption in the form's language; the text as written without a form, or where the
// form's translation of it is empty.
inline QString TranslateOrKeep(TDataGroupHost* host, const QString& text)
{
    const QString shown = host ? host->Translate(text) : text;
    return shown.isEmpty() ? text : shown;
}

}  // namespace zentra
