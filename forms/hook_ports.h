#pragma once
// What the application's message hook and its services need of the run-time forms. The
// application sits above the form runtime, so the views are declared here: its form,
// data-group panel, data-entry field, list grid and command button classes implement them
// next to their platform/ui classes, and the hook finds them on the controls it meets with
// dynamic_cast.

#include <QString>

namespace zentra {

class TControl;
class TCustomForm;
class TDForm;
class TWinControl;
struct TAppMessage;

class HookPanelPort;

// A data-entry field (TEdit1).
class HookFieldPort {
public:
    virtual ~HookFieldPort() = default;
    virtual TWinControl* FieldControl() = 0;
    virtual int TabNumber() const = 0;
    // Enter stays in a memo editor or a code editor (a new line).
    virtual bool HasMemoEditor() const = 0;
    virtual bool HasCodeEditor() const = 0;
    // Key-down and key-up filters; they set `handled` to stop the message.
    virtual void HandleEditKey(TAppMessage& message, bool& handled) = 0;
    virtual void HandleKeyPress(TAppMessage& message, bool& handled) = 0;
};

// The list of a data group (TDList) with its grid.
class HookListPort {
public:
    virtual ~HookListPort() = default;
    virtual TWinControl* Grid() = 0;
    virtual HookPanelPort* ListPanel() = 0;
    // The list's in-place cell editor; null when it has none.
    virtual HookFieldPort* CellEditor() = 0;
    // Sets up the in-place editor on the grid's current cell.
    virtual void PrepareCellEditor() = 0;
};

// The grid of a list (TStringGrid1).
class HookListGridPort {
public:
    virtual ~HookListGridPort() = default;
    virtual HookListPort* GridList() = 0;
    virtual int GridRowCount() const = 0;
};

// The panel of a data group (TDPanel) and what the hook reads of its group.
class HookPanelPort {
public:
    virtual ~HookPanelPort() = default;
    virtual TWinControl* PanelControl() = 0;
    virtual int GroupMode() const = 0;  // TTask of the data group
    virtual int GroupShowType() const = 0;
    virtual HookListPort* GroupList() = 0;  // null when the group has no list
    virtual void HandleKeyMessage(TAppMessage& message, bool& handled) = 0;
    // Focuses the field with that tab number (past the last one: the parent's next field).
    virtual void FocusNextField(HookFieldPort* field, quint16 key, bool& handled, int tabNumber) = 0;
};

// A command button (TCommandBtn): Enter is left to it.
class HookCommandButtonPort {
public:
    virtual ~HookCommandButtonPort() = default;
};

// The run-time form (TDForm).
class HookFormPort {
public:
    virtual ~HookFormPort() = default;
    virtual TCustomForm* FormWindow() = 0;
    // The form as the application object keeps it (form opened last, calling form).
    virtual TDForm* RunForm() = 0;
    virtual QString ResourceName() const = 0;
    virtual int Mode() const = 0;  // TTask
    virtual bool DesignMode() const = 0;
    virtual HookPanelPort* FirstGroupPanel() = 0;
    virtual HookFieldPort* CurrentField() = 0;
    // The panel of a field's open selection list; null when none is open.
    virtual HookPanelPort* OpenSelectionList() = 0;
    // Whether the form owns at least one data list.
    virtual bool HasDataList() const = 0;
    // The source name (table or query) of the form's first data group; empty without one.
    virtual QString FirstGroupSourceName() const = 0;
    // The form's help file, with keyword help.
    virtual void SetKeywordHelp(const QString& helpFile) = 0;
    virtual void HandleKeyMessage(TAppMessage& message, bool& handled) = 0;
};

// The modes (TTask values) the hook tells apart.
namespace hook_mode {
constexpr int Browse = 0;
constexpr int BrowseEdit = 5;
}  // namespace hook_mode

}  // namespace zentra
