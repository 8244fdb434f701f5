/*
 * Applies the document store's position update or close to the documents of one process, found by
 * their OV_PROCESS key.
 */
#include "workflow/process_documents.h"

#include "core/context/zthread.h"
#include "documents/document_store.h"
#include "storage/query/service_queries.h"

namespace zentra {

void UpdateProcessDocumentPositions(TZThread& session, const QString& processKey)
{
    // The highest keys count as the newest: of 60 documents, the 10 with the lowest keys keep the
    // positions they had.
    for (const ServiceRow& document : QueryRows(
             &session, QStringLiteral("SELECT TOP 50 OV_DOC FROM OV_DOC WHERE (OV_PROCESS = :P) ORDER BY OV_DOC DESC"),
             {processKey}))
        UpdateDocProcessPositions(document.value("OV_DOC"), processKey, session);
}

void CloseProcessDocuments(TZThread& session, const QString& processKey)
{
    for (const ServiceRow& document :
         QueryRows(&session, QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE (OV_PROCESS = :P)"), {processKey}))
        CloseProcessDocument(document.value("OV_DOC"), session);
}

}  // namespace zentra
