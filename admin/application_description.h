#pragma once
// The demo application as the repository describes it (folder demo/): the registry
// values, the folders, the tables of its database with their fields and indexes, and the
// rows written into them. Read from readable JSON files, never from a binary image.

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace zentra::demo {

struct FieldDescription {
    QString name;
    int dtype = 0;   // field type code
    int length = 0;  // text length; 0 for the other types
    QString caption;
    QString related;  // the table a foreign key points to
    bool required = false;
    bool published = false;
    bool parentLink = false;  // a child row's link to its parent: it does not keep the parent from deletion
};

struct IndexDescription {
    QString name;
    QString fields;  // names separated by ";"
    QString prop;    // "Asc", "Un" as the index tables hold it
};

struct TableDescription {
    QString name;
    QString list;  // "SYS", "ZEN" or "LOC": the table list that names the table
    QString caption;
    QString key;  // the key field
    QList<FieldDescription> fields;
    QList<IndexDescription> indexes;

    const FieldDescription* Field(const QString& name) const;
};

struct RowsDescription {
    QString table;
    QStringList columns;
    QList<QList<QJsonValue>> rows;
    // Rows every application starts with ("platform": true), not the demo's alone.
    bool platform = false;
};

struct RegistryValueDescription {
    QString name;
    QJsonValue value;  // a text, a Boolean, or a connection string's [key, value] items
    bool secret = false;
};

struct DemoDescription {
    QString name;  // the registry key and the name `zentra` is started with
    QString caption;
    QString database;         // the database file, relative to the installation folder
    QString documentsFolder;  // relative to the installation folder
    QStringList resourceFolders;
    QList<RegistryValueDescription> registry;
    QString loginTable, loginNameColumn, loginPasswordColumn, loginUser;
    QList<TableDescription> tables;
    QList<RowsDescription> rows;

    const TableDescription* Table(const QString& name) const;
};

// Reads application.json, dictionary.json and rows.json of `folder`. A missing or
// malformed file, an unknown field type, a table list other than SYS, ZEN and LOC, a
// "like" naming an unknown table, or rows naming unknown tables or columns raise
// zentra::Exception with the file and the fault.
DemoDescription ReadDemoDescription(const QString& folder);

// The platform's own part of a description, what every new project's database holds: the
// tables of the system and ERP lists (not the application's own list LOC) and the rows
// marked as the platform's, of which a table with a SYSTEM_FLAG column keeps its system
// rows ("1") only.
DemoDescription PlatformPart(const DemoDescription& demo);

// The field type code of a type name ("string(40)" gives 1 and the length 40).
bool ParseFieldType(const QString& text, int& dtype, int& length);

}  // namespace zentra::demo
