#pragma once
// The mass-mail sender's query file (".MI"): a resource stream of kind 15000 holding the
// title (record 1), the designed query (2), the query as run (3) and the query builder's
// layout (4), which puts the designed query back on the builder when the file is opened.
// Records of other tags are skipped.

#include <QString>

namespace zentra {

struct MassMailQueryFile {
    QString title, designedSql, querySql, layout;
};

inline constexpr quint16 kMassMailQueryKind = 15000;

// Raises zentra::Exception when the file cannot be written.
void WriteMassMailQuery(const QString& path, const MassMailQueryFile& file);
// Raises zentra::Exception when the file is missing, unreadable or of another kind.
MassMailQueryFile ReadMassMailQuery(const QString& path);

}  // namespace zentra
