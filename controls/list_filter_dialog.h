#pragma once
// TListFilterDialog: the small drop-down window that opens under a list's column and
// offers what the column can be filtered by: the distinct values of a text or number
// column over all the rows the form shows (asked of the database, not only the page read
// so far; at most 1,000 values, sorted; any number of them may be chosen) or fixed date
// ranges of a date column (one may be chosen). Item 0 stands for "all". OK (or a double
// click) takes the choice; Cancel leaves everything as it was. The list turns the choice
// into its column's filter text (FilterChoiceText) and runs its query again with it,
// every value bound.

#include "platform/ui/forms.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zentra {

namespace db {
class Dataset;
}
class TButton;
class TListBox;
class TPanel;

class TListFilterDialog : public TForm {
    ZENTRA_CLASS
public:
    static constexpr int kMaxRecordsRead = 100000;
    static constexpr int kMaxValues = 1000;
    // The "all" item as stored; the list shows its translation.
    static const QString kAllValues;

    explicit TListFilterDialog(TComponent* owner);

    // Fills the items for `field` of `rows` by the field's data type: `values` after the
    // "all" item (`allText`), or the date ranges; false for a type that offers nothing.
    bool Fill(db::Dataset& rows, const QString& field, const QStringList& values, const QString& allText);
    // Offers `items` as they stand (item 0 stands for "all"), any number of them to choose.
    void FillItems(const QStringList& items);
    bool DateMode() const { return m_dateMode; }

    TListBox* List() const { return m_list; }
    TButton* OkButton() const { return m_ok; }
    TButton* CancelButton() const { return m_cancel; }

    // The choice OK took: every item in order and the positions chosen.
    const QStringList& Items() const { return m_items; }
    const QList<int>& Chosen() const { return m_chosen; }
    void Accept();
    // The buttons keep to the bottom right corner, OK before Cancel.
    void SetBounds(int left, int top, int width, int height) override;

private:
    void placeButtons();
    TPanel* m_panel = nullptr;
    TButton* m_ok = nullptr;
    TButton* m_cancel = nullptr;
    TListBox* m_list = nullptr;
    bool m_dateMode = false;
    QStringList m_items;
    QList<int> m_chosen;
};

// The distinct values of `field` over the records of `rows` (at most kMaxRecordsRead of
// them, at most kMaxValues values), sorted with letter case ignored; for rows the
// database cannot be asked about.
QStringList DistinctColumnValues(db::Dataset& rows, const QString& field);
// The same order for values read elsewhere: sorted with letter case ignored, each once.
QStringList SortedDistinct(const QStringList& values);
// The date ranges a date column offers; item 0 is "all".
const QStringList& DateRangeItems();
// The column's filter text for a choice: empty for "all" or nothing chosen; for a date
// column ">= " and the first day of the chosen range (counted back from `today`, a day
// number); otherwise "=" and each chosen value (in double quotes for text), joined by
// " OR ".
QString FilterChoiceText(const QStringList& items, const QList<int>& chosen, bool textColumn, bool dateColumn,
                         double today);

}  // namespace zentra
