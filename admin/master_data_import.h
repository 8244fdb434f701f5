#pragma once
// The master-data import: the starting data of an application (accounts, associates,
// mail accounts, contacts, businesses, products with their opening quantities, bills of
// materials) loaded from a worksheet whose name says what it holds.
// The client writes the sheet as an import file, one line per row from the header on,
// each holding cells 1 to 20 each followed by "#@!", ending with the first row whose first
// cell is empty, and uploads it as "Import_<sheet>". The server (an administrator's
// upload only) upserts every row by its natural key in the upload's one transaction,
// creating the rows a row refers to (account types, positions and their resources, users,
// businesses, mail addresses, units, warehouses) as it goes, and deletes the file after.
// Every value is bound and every table and field is checked against the dictionary
// first; a password is stored as its salted hash and an empty one is never written. A row
// that fails (a product without unit, a contact without business or mail address, a
// bill-of-materials row whose product or component is unknown) stops the sheet, and the
// error names the sheet's row; the caller's rollback then leaves nothing of the sheet.

#include <QString>
#include <QStringList>

namespace zentra {

namespace office {
class Sheet;
}
class TZThread;

inline constexpr int kMasterDataColumns = 20;
inline constexpr int kMaxMasterDataRows = 100000;

// Whether the server imports anything for a sheet of that name (case matters).
bool IsMasterDataSheet(const QString& sheetName);

// The import file's lines for a worksheet.
QStringList MasterDataFileLines(const office::Sheet& sheet);

// Imports the lines (the header first) of sheet `sheetName` on the session's database,
// inside the caller's transaction; returns the rows imported (0 for a sheet without
// mapping). Raises naming the row at fault.
int ImportMasterDataLines(const QStringList& lines, const QString& sheetName, TZThread& session);
// The same from an import file of at most 256 MB, read only up to the row that ends the
// sheet (and no further than its row bound); a larger file is refused before any of it is read.
int ImportMasterDataFile(const QString& path, const QString& sheetName, TZThread& session);

// The client's part: the sheet of the workbook (the first one when no sheet has that
// name) written as an import file into the session's My Edits folder and uploaded as
// "Import_<sheet>", then removed; the server's error is raised.
void UploadMasterDataSheet(TZThread& session, const QString& workbookPath, const QString& sheetName);

}  // namespace zentra
