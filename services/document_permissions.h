#pragma once
// The permissions a document of a saved record
// starts with: the default permissions of
// its kind's catalogue (1 OV_DOC_PERM_SYSTBL for the platform's tables, 2
// OV_DOC_PERM_ZENTBL, 3 OV_DOC_PERM_LOCTBL for "e_" tables; rows by FILENAME), copied
// once, while the document has none; and the edit permission of the user's positions that
// are not groups (or of one named position), added where missing. The caller's
// transaction covers both, and the per-user rows are rebuilt at once. Who may read and
// change a document is the documents layer's (documents/document_rights.h).

#include "documents/document_rights.h"

#include <QString>

namespace zentra {

class TZThread;

// The catalogue kind of a table's documents.
int DocumentKind(const QString& tableName);

void CreateDefaultDocumentPermissions(const QString& documentKey, const QString& tableName, int kind,
                                      TZThread& session);
void GrantDocumentEditPermission(const QString& documentKey, const QString& userName,
                                 const QString& positionDescription, TZThread& session);

}  // namespace zentra
