#pragma once
// The designer of a client: at most one form in design mode at a time, the property
// inspector beside the main window, the designer's menu codes and keys, and the script
// commands that start and end a design. Design mode and saving need the developer (or
// administrator) right of the form's session.

#include "designer/form_design.h"
#include "designer/property_inspector.h"

#include <QPointer>

#include <memory>

namespace zentra {
class ScriptEngine;
class TDForm;
struct TAppMessage;
}  // namespace zentra

namespace zentra::design {

class DesignTools {
public:
    DesignTools();
    ~DesignTools();

    // Puts a form into design mode; false (the developer told why) when the session lacks
    // the right or another form is being designed.
    bool BeginForm(TDForm& form);
    // Ends the design, saving the form when it changed; false when the save was refused
    // or failed (the design then goes on).
    bool End();
    FormDesign* Current() const { return m_design.get(); }
    PropertyInspector* Inspector() const { return m_inspector.data(); }
    // A key of the form in design mode; true when the designer took it.
    bool Key(TDForm* form, const TAppMessage& message);
    // A designer menu code (11001 to 11149); false for a code that is not the designer's.
    bool MenuExec(int code, TDForm* topForm);
    // Where the inspector stands: right of this window.
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

private:
    void showInspector();
    void inspect(ControlElement* element);

    std::unique_ptr<FormDesign> m_design;
    QPointer<PropertyInspector> m_inspector;
    QPointer<QWidget> m_mainWindow;
};

// design_form and design_end: the form of the call (else the top form) into design mode,
// and out of it; MenuExec hands the designer's codes to the designer before the codes of
// the running program.
void RegisterDesignerCommands(ScriptEngine& engine, std::function<DesignTools*()> tools,
                              std::function<TDForm*()> topForm);

}  // namespace zentra::design
