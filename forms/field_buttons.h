#pragma once
// The small buttons a data-entry field shows at its right edge while it has the focus, and
// what their clicks do: the drop-down button opens the field's selection list, "..." opens
// the form of the record a lookup field points to (or the form's own "Form_OpenFK_<field>"
// routine), "!" puts today's date or the time into the field, explains its value or opens
// it as a link, and the phone button calls the number in it. The buttons belong to the
// form, one per slot, and move to whichever field is entered.

#include "platform/ui/control.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

class TDForm;
class TEdit1;

enum class SideButtonSlot { NowExplain, Phone, Hyperlink, DropDown, Ellipsis };
enum class SideButtonAction { Now, Explain, Phone, Hyperlink, DropDown, OpenForeign };

struct SideButtonPlace {
    SideButtonSlot slot;
    SideButtonAction action;
    QString caption;  // "!", "...", or empty for a picture button
    TRect bounds;     // on the field's parent
};

// The buttons `field` shows, in the order they are placed: a later row that uses a slot
// takes it over (Explain takes the Now button's place). h is the field's height and r its
// right edge; each button is h wide and h - 1 high. `interactive`: a session with a screen
// (the multi-select button needs one).
std::vector<SideButtonPlace> PlanSideButtons(const TEdit1& field, bool interactive);
// Places the field's buttons, making the form's slots on first need; slots the field does
// not use are hidden.
void ShowSideButtons(TDForm& form, TEdit1& field);

// --- Clicks (the button's field; nothing in design mode) ---
void NowClick(TEdit1& field);
void ExplainClick(TEdit1& field);
void CallPhoneClick(TEdit1& field);
void HyperlinkClick(TEdit1& field);
void DropDownClick(TEdit1& field);
void OpenForeignForm(TEdit1& field);

// The address the phone button opens: the shown text without blanks, "-", "." and ",".
QString PhoneCallAddress(const QString& shown);
// The command text that opens the foreign-key form: OpenFormTop in ptEdit on the record
// `key` = `keyField` of `table` (ptAppend without a key).
QString ForeignFormCommand(const QString& editingForm, const QString& table, const QString& key,
                           const QString& keyField);
// A foreign-key form opened by "..." of a field of `caller` was saved with record `key`:
// the key goes back into that field and the fields showing the same record.
void ReturnForeignKey(TDForm& caller, const QString& key);

}  // namespace zentra
