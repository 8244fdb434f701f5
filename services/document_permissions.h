#pragma once
// Who may read and change a document, and the permissions a document of a saved record
// starts with: the default permissions of
// its kind's catalogue (1 OV_DOC_PERM_SYSTBL for the platform's tables, 2
// OV_DOC_PERM_ZENTBL, 3 OV_DOC_PERM_LOCTBL for "e_" tables; rows by FILENAME), copied
// once, while the document has none; and the edit permission of the user's positions that
// are not groups (or of one named position), added where missing. The caller's
// transaction covers both; the per-user rows are rebuilt by the document store.

#include <QString>

namespace zentra {

class TZThread;
struct TSessionIdentity;

// The catalogue kind of a table's documents.
int DocumentKind(const QString& tableName);

void CreateDefaultDocumentPermissions(const QString& documentKey, const QString& tableName, int kind,
                                      TZThread& session);
// Whether `user` may read (any of owner, editor, viewer) or change (owner or editor) the
// document: through a granted row for the user or for a position the user holds. A
// document without granted rows is everybody's, administrators reach every document.
// Returns why not; empty when the user may.
enum class DocumentAccess { Read, Edit };
QString DocumentAccessRefusal(TZThread& session, const QString& documentKey, const TSessionIdentity& user,
                              DocumentAccess access);

void GrantDocumentEditPermission(const QString& documentKey, const QString& userName,
                                 const QString& positionDescription, TZThread& session);

}  // namespace zentra
