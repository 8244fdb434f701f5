#pragma once
// The pieces the mail windows are laid out of (panels, tool buttons, labelled edits) and
// their docking in a pager of the main window.

#include "core/form_dock.h"
#include "platform/ui/control.h"

#include <QString>

#include <functional>

namespace zentra {

class TButton;
class TEdit;
class TForm;
class TLabel;
class TPanel;
class TZThread;
struct MailWindowPorts;

TPanel* NewMailPanel(TComponent* owner, TWinControl* parent, const QString& name, TAlign align, int size);
// A tool button at `left`, as wide as its caption needs.
TButton* NewMailButton(TComponent* owner, TWinControl* parent, const QString& name, const QString& caption, int left);
// A window's row of tool buttons, placed left to right, each with its caption and hint
// translated for the session.
struct MailToolbar {
    TComponent* owner;
    TPanel* panel;
    TZThread& session;
    int left = 4;
    TButton* Add(const char* name, const char* caption, const char* hint, std::function<void()> onClick);
};
// Lays the tool bar's controls out in rows as wide as the bar: in a narrow pager the buttons
// that do not fit go to a row below (the bar grows) rather than past the window's edge.
void WrapMailToolbar(TPanel* toolbar);
TLabel* NewMailLabel(TComponent* owner, TWinControl* parent, const QString& caption, int top);
// A one-line edit at `top` with its label before it.
TEdit* NewMailEdit(TComponent* owner, TWinControl* parent, const QString& name, const QString& caption, int top);

// Docks the window in the chosen pager of the main window; without a main window it stays
// a window of its own.
void DockMailWindow(MailWindowPorts& ports, TForm* window, DockSide side);

}  // namespace zentra
