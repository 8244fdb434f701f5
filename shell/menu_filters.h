#pragma once
// The saved-filter menu of a browse form. A saved filter is a row of OV_FORM_BR_SQL: the
// form's resource name (FRMNAME), the filter's title (FTITLE) and its condition (FCODE),
// the user's own filter on the form's list. The menu's "Filters" item lists the form's
// filters; choosing one re-applies its condition through the list's filter path (never
// spliced into other SQL) and shows its title in the form's caption. A developer also
// gets "Add Filter", "Edit Filters" and "Delete Filters", which open the filter's own
// form OV_FORM_BR_SQL_E.FM. The menu is rebuilt whenever a browse form opens, and a
// docked form shows it as its row of menu buttons.

#include <QString>
#include <QStringList>

namespace zentra {

class TDAppl;
class TDForm;
class TZThread;

// The titles of the form's saved filters, in the table's order.
QStringList SavedFilterTitles(TZThread& context, const QString& formName);
// The key and condition of a saved filter; empty when there is no such filter.
struct SavedFilter {
    QString Key;
    QString Condition;
};
SavedFilter FindSavedFilter(TZThread& context, const QString& formName, const QString& title);

// Builds the form's filter menu (nothing in help mode).
void AddFilterMenu(TDAppl& appl, TDForm& form);
// Applies the saved filter of that title (a menu caption: "&" marks are ignored) to the
// form, when the form is a browse form and the filter exists.
void SelectSavedFilter(TDAppl& appl, TDForm& form, const QString& caption);

}  // namespace zentra
