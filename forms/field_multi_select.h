#pragma once
// The multi-select drop-down of a data-entry field ("Multi Select Sep"): its button opens a
// dialog of items with check marks, in one of two modes.
// - Value mode: a field whose group shows no list and whose form has the procedure
//   "Form_MultiSelectLoad_<field>" offers the items that procedure puts in (with "CbLoad").
//   The parts of the field's text split by its separator come ticked; the ticked items,
//   joined by the separator, become the field's value and are posted to the record.
// - Filter mode, otherwise: the values of the field's column ("(All)" first; a date column
//   lists periods back from today). What the user ticks becomes the field's filter text,
//   as MultiSelectFilter (field_buttons.h) writes it, and the group's list filter is
//   applied again.

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

class TEdit1;
struct FormatSettings;

// At most this many rows can be chosen at once.
constexpr int kMaxMultiSelectRows = 31;

// The rows the dialog offers for `field`: "(All)" first, then the periods of a date
// column or the distinct values of the bound column of the group's table (at most
// kMaxMultiSelectValues, in order).
constexpr int kMaxMultiSelectValues = 500;
QStringList MultiSelectRows(TEdit1& field);

// Value mode (above): the event's name for `field`, and whether the field uses that mode.
QString MultiSelectLoadEvent(const TEdit1& field);
bool OffersScriptedItems(TEdit1& field);
// The items the form's "Form_MultiSelectLoad_<field>" gives, the field being the form's
// current field while it runs (so "CbLoad" fills it).
QStringList ScriptedMultiSelectItems(TEdit1& field);
// The items ticked for the field's `text`: for each of its first 100 parts split by `sep`,
// the first item equal to the part.
std::vector<int> TickedByText(const QStringList& items, const QString& text, const QString& sep);
// The ticked items in item order, joined by `sep`.
QString JoinTicked(const QStringList& items, const std::vector<int>& ticked, const QString& sep);
// The joined text becomes the field's shown and value text and is posted to the record.
void WriteMultiSelectValue(TEdit1& field, const QString& text);

// Shows the dialog below the field (modal); OK applies the ticked rows. True when the
// user chose OK.
bool OpenMultiSelect(TEdit1& field);

// The chosen rows (numbers into `rows`, 0 "(All)", at most kMaxMultiSelectRows) become the
// field's filter text; the browse filter of the field's form is applied again.
void ApplyMultiSelect(TEdit1& field, const std::vector<int>& chosen, const QStringList& rows);

// The column filter that a multi-select choice gives: `dataType` of the bound column,
// the chosen rows (numbers, 0 the "(All)" row) and their texts, in order. Texts and
// numbers become "=value" alternatives joined by " OR " (texts quoted); on a date column
// the first chosen row picks a period back from `today`.
QString MultiSelectFilter(int dataType, const std::vector<int>& rows, const QStringList& values, const QDate& today,
                          const FormatSettings& format);

}  // namespace zentra
