#pragma once
// The library utilities: an administrator's window for bulk work on the document library.
// A SELECT typed into it is run and its rows shown ("Run SQL"); every row of it becomes a
// record document of a table, described by some of its columns, with rights for a
// position and a user ("Create Documents and Permisions"); or the documents a SELECT
// lists (its column OV_DOC) get those rights ("Create Permisions to Documents"). The work
// is the server's (its document actions, which check who asks); the window only reads
// the rows and sends one request per document, position first, then user.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace zentra {

class UserInteraction;

// The rows of a SELECT: its column names and, per row, one text per column.
struct LibraryRows {
    QStringList columns;
    std::vector<QStringList> rows;
};

// Where the window's data comes from and where its requests go; the running program
// wires them to the session's server, tests to their own.
struct LibraryUtilitiesPort {
    std::function<QStringList()> users;      // every user name
    std::function<QStringList()> positions;  // every position name
    // Runs the SELECT; raises with the query's error text.
    std::function<LibraryRows(const QString& sql)> select;
    // A record document; returns its key.
    std::function<QString(const QString& table, const QString& recordKey, const QString& form,
                          const QString& description)>
        documentFromRecord;
    // Grants the flags ("1" or "0": owner, editor, reader) on the document to the user or
    // the position (the other one empty).
    std::function<void(const QString& document, const QString& user, const QString& position, const QStringList& flags)>
        grant;
};

class LibraryUtilitiesWindow : public QWidget {
public:
    LibraryUtilitiesWindow(LibraryUtilitiesPort port, UserInteraction& user, QWidget* parent = nullptr);

    QPlainTextEdit* sqlEditor() const { return m_sql; }
    QLineEdit* field(const QString& label) const;
    QComboBox* userBox() const { return m_user; }
    QComboBox* positionBox() const { return m_position; }
    QCheckBox* flagBox(const QString& label) const;
    QTableWidget* grid() const { return m_grid; }

    void runSql();
    void createDocumentsAndPermissions();
    void createPermissionsToDocuments();

private:
    // The SELECT's rows, or none after telling the developer why it failed.
    bool select(LibraryRows& rows);
    QStringList flags() const;
    void grantAll(const QString& document);

    LibraryUtilitiesPort m_port;
    UserInteraction& m_userInteraction;
    QPlainTextEdit* m_sql;
    QLineEdit* m_uniqueField;
    QLineEdit* m_descriptionFields;
    QLineEdit* m_table;
    QLineEdit* m_form;
    QComboBox* m_user;
    QComboBox* m_position;
    QCheckBox* m_owner;
    QCheckBox* m_editor;
    QCheckBox* m_reader;
    QTableWidget* m_grid;
};

// The description of a record: the values of the listed columns (split at ",", taken as
// they stand, at most ten, up to the first empty item), each followed by one blank.
// Raises when the row lacks a listed column.
QString RecordDescription(const LibraryRows& rows, const QStringList& row, const QString& columnList);

}  // namespace zentra
