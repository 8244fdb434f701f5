#pragma once
// The designer of a client: at most one form in design mode at a time, the property
// inspector docked in the main window, the designer's menu codes and keys, and the script
// commands that start and end a design. Design mode and saving need the developer (or
// administrator) right of the form's session.

#include "designer/form_design.h"
#include "designer/image_library_window.h"
#include "designer/menu_designer.h"
#include "designer/property_inspector.h"
#include "designer/translate_mode.h"

#include <QPointer>

#include <memory>

namespace zentra {
class ScriptEngine;
class TDForm;
class TZThread;
struct TAppMessage;
}  // namespace zentra

namespace zentra::design {

// What the designer asks of the application around it; the composition root fills it.
struct DesignPorts {
    // The main menu becomes the designer's "Edit" and "Insert" menus (by the form's mode) and
    // the form's own pop-up menu is emptied.
    std::function<void(TDForm& form)> designMenus;
    // The application's main menu comes back and the form's pop-up menu is made again by its
    // mode and the user's rights.
    std::function<void(TDForm& form)> runningMenus;
    // The inspector shown (true) in the main window's right pager, or taken out of it
    // (false); answers whether it is docked there. Without it the inspector stands as a
    // tool window right of the main window.
    std::function<bool(QWidget& inspector, bool show)> dockInspector;
    // While the image library's editor is open (true) the main menu holds only "Edit" with
    // "Exit Designing"; after it (false) the application's main menu comes back.
    std::function<void(bool editing)> imageLibraryMenus;
    // The developers' help page of a keyword (F1).
    std::function<void(const QString& keyword)> showHelp;
    // The menu designer's test runs, Apply and the main menu's name.
    MenuDesignerPorts menus;
};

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
    // The form is closing: when it is the one designed, its design ends as End() ends it,
    // and ends unsaved all the same when the save is refused or fails, since the form goes.
    void EndForm(TDForm& form);
    FormDesign* Current() const { return m_design.get(); }
    PropertyInspector* Inspector() const { return m_inspector.data(); }
    // The menu designer on a menu file (a bare name of the application's resources); an
    // empty name asks for the file. Null when the developer cancelled or lacks the right.
    MenuDesigner* OpenMenuDesigner(TZThread& session, const QString& fileName);
    MenuDesigner* CurrentMenuDesigner() const { return m_menuDesigner.data(); }
    // The editor of a user image library (.UI) of the application's resources; an empty
    // name asks for the file. Null when cancelled, refused or unreadable (told why).
    ImageLibraryWindow* OpenImageLibrary(TZThread& session, const QString& fileName);
    // A key of the form in design mode; true when the designer took it.
    bool Key(TDForm* form, const TAppMessage& message);
    // A designer menu code (11001 to 11149); false for a code that is not the designer's.
    bool MenuExec(int code, TDForm* topForm);
    // Where the inspector stands: right of this window.
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }
    void SetPorts(DesignPorts ports) { m_ports = std::move(ports); }
    const DesignPorts& Ports() const { return m_ports; }
    // The translation mode ("Set Language Expression"), on any running form.
    bool Translating() const { return m_translate.On(); }

private:
    void showInspector();
    void hideInspector();
    void inspect(ControlElement* element);

    std::unique_ptr<FormDesign> m_design;
    QPointer<PropertyInspector> m_inspector;
    QPointer<QWidget> m_mainWindow;
    DesignPorts m_ports;
    QPointer<MenuDesigner> m_menuDesigner;
    QPointer<ImageLibraryWindow> m_images;
    TranslateMode m_translate;
};

// design_form and design_end: the form of the call (else the top form) into design mode,
// and out of it (design_end also saves and closes the menu designer); design_menu opens the
// menu designer; OpenUserImages the image library's editor; MenuExec hands the designer's codes to the designer before the codes of
// the running program.
void RegisterDesignerCommands(ScriptEngine& engine, std::function<DesignTools*()> tools,
                              std::function<TDForm*()> topForm);

}  // namespace zentra::design
