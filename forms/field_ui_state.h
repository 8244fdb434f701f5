#pragma once
// What a run-time form keeps for the field the user works in: the side buttons that follow
// the focused field, the drop-down selection list one of its fields has open (at most one
// per form), the values that list restores when it is dismissed, the field that opened a
// foreign-key form, and the keystroke counters. The form holds one of these; the field
// interaction (field_interaction.h), the side buttons (field_buttons.h) and the drop-down
// list (field_lookup_list.h) read and write it.

#include "platform/ui/component.h"

#include <QString>

#include <functional>
#include <memory>

namespace zentra {

class HookFieldPort;
class TButton;
class TDForm;
class TEdit1;
class TWinControl;
class FieldLookupRows;

// The visible list of an open drop-down: a grid over the lookup rows when the data list
// control provides one, else the plain list of field_lookup_list.cpp. It shows the rows
// of its FieldLookupRows and keeps a current row; the controller reads the chosen row.
class FieldSelectionList {
public:
    virtual ~FieldSelectionList() = default;
    // The rows changed (a new search): show them again, the current row the first.
    virtual void Reload() = 0;
    virtual int CurrentRow() const = 0;
    virtual void SetCurrentRow(int row) = 0;
    virtual TWinControl* ListControl() = 0;
    // Whether `control`, which the focus went to, is part of the list (a click on its rows,
    // its scroll bar): the field the list belongs to is then left for its list.
    virtual bool Holds(const TWinControl* control) = 0;
};

// Makes the visible list of a field's drop-down over its rows; the list lies on the
// field's parent, under the field.
using FieldSelectionListFactory =
    std::function<std::unique_ptr<FieldSelectionList>(TEdit1& field, FieldLookupRows& rows)>;

struct TFieldUiState {
    TFieldUiState();
    ~TFieldUiState();
    TFieldUiState(const TFieldUiState&) = delete;
    TFieldUiState& operator=(const TFieldUiState&) = delete;

    // --- The open drop-down list ---
    TRef<TEdit1> LookupField;  // the field whose list is open
    std::unique_ptr<FieldLookupRows> ListRows;
    std::unique_ptr<FieldSelectionList> OpenList;
    QString SavedValue, SavedShown;  // the field's texts before its list opened
    bool ListOpen() const { return OpenList != nullptr; }

    // --- The foreign-key form ("...") ---
    bool ForeignFormFlag = false;
    TRef<TEdit1> ForeignField;

    // --- Side-button slots, made on first need and owned by the form ---
    TRef<TButton> DropDownButton, EllipsisButton, NowExplainButton, PhoneButton, HyperlinkButton;

    // --- Typing ---
    int TypedKeys = 0, Backspaces = 0, OtherKeys = 0;
    int Beeps = 0;                        // refusals sounded (also sent to the desktop when it has one)
    TRef<TEdit1> Entered;                 // the field entered last, whose entry texts these are
    QString EnteredText;                  // the current field's editor text when it was entered
    bool Showing = false;                 // the field's value is being put into its editor
    TRef<TEdit1> Computing;               // the computed field whose expression is being evaluated
    bool CheckArmed = true;               // a field left is checked; off after a refusal until typing
    bool KeyRefused = false;              // the key just typed was refused: its release changes nothing
    quint16 KeyDown = 0;                  // the key last pressed in a field: only its release may edit
    std::unique_ptr<HookFieldPort> Hook;  // the current field as the message hook sees it
    // Makes that view of the form's current field; the field interaction sets it when it
    // attaches to the form's fields (none before: no field takes keys).
    std::function<HookFieldPort*(TDForm& form)> CurrentFieldHook;
};

}  // namespace zentra
