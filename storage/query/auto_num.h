#pragma once
// Numbering for data entry: the next number of a column (its highest value plus an
// increment) and the number of a business event from its type and series. Both read;
// neither reserves the number, so two sessions asking at once get the same answer and
// whatever stores the number decides.

#include <QString>

namespace zentra {

class TZTable;
class TZThread;

// The highest value of the column plus the increment, as a decimal integer. No row, a
// null maximum, a value that is no integer or a failed statement all count as 0, so the
// answer is never an error.
QString AutoNum(const QString& table, const QString& field, qint64 increment, TZThread* context);

// The number of the business event being edited, from the values of its row (columns
// NUMBER, SEIRA and OV_T_EVENT of OV_EVENT): the row's own number when it has one ("" and
// a single blank count as none) or the form is not appending; otherwise the next number
// kept for the event's series (OV_T_EVENT_SEIR, index "TSEIRA") or, without a series,
// for its type (OV_T_EVENT, index "OV_T_EVENT"), column AUTONUM; empty when not found.
struct TEventNumbering {
    QString number;
    QString series;
    QString eventType;
    bool appending = false;
};
QString EventAutoNum(const TEventNumbering& event, TZThread* context);

// The same for the current row of an OV_EVENT table's offline copy (its dataset when it
// is not offline).
QString EventAutoNum(TZTable& events, bool appending, TZThread* context);

}  // namespace zentra
