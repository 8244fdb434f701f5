#pragma once
// Saved views of cube reports, kept as rows of OV_FORM_BR_SQL (the table of the saved
// filters of browse forms): FRMNAME the report's file name, FTITLE the view's title, FCODE
// the table's display settings (INI text), FBLOB the map (XML bytes) and FSIZE their count;
// and the action catalogue's entries that open them. Every value is bound, never spliced
// into the statement, so titles with quotes are stored and found like any other.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace zentra {
class TZThread;
namespace db {
class Dataset;
}
}  // namespace zentra

namespace zentra::cube {

struct SavedViewPayload {
    QByteArray map;       // the map's XML
    QByteArray settings;  // the settings' INI text
};

// The titles of the report's views, in title order.
QStringList SavedViewTitles(TZThread& session, const QString& formName);
// The view of that title; none when the report has no such view. The map is cut to FSIZE
// bytes: what the column holds beyond them is not part of the view.
std::optional<SavedViewPayload> ReadSavedView(TZThread& session, const QString& formName, const QString& title);
// Fills FCODE, FBLOB and FSIZE of the dataset's current row and posts it; the other
// columns are the caller's. Raises what the dataset raises (no row, not editable).
void StoreSavedView(db::Dataset& row, const SavedViewPayload& view);
// Stores the view under its title: the report's row of that title, or a new one.
void SaveView(TZThread& session, const QString& formName, const QString& title, const SavedViewPayload& view);

// The action catalogue's entry of that description gets the command: the entry is made
// when there is none, else its command replaced. It is linked to no position.
void PublishToActionMap(TZThread& session, const QString& description, const QString& command);

}  // namespace zentra::cube
