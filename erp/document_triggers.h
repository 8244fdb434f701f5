#pragma once
// Documents kept in step with the records that govern them: a changed permission row of a
// document rebuilds its per-user permissions; a saved ISO document hands its permission
// list to the documents that represent it; a saved relation of a document to a record,
// whose relation type collects data from a Word form, reads the form's fields from the
// stored .docx into a new record of the target table and into data-collection rows, once
// per relation. A binary .doc is refused by name: only .docx forms are read. Target tables
// and fields named by the data-collection rows must be the dictionary's.

namespace zentra {
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

void DocumentPermissionSaved(TSTable& permission, TZThread& session);  // 3013 of OV_DOC_PERM
void IsoDocumentSaved(TSTable& isoDocument, TZThread& session);        // 3013 of OV_ISO_DOC
void DocumentRelationSaved(TSTable& relation, TZThread& session);      // 3013 of OV_DOC_REL

}  // namespace zentra::erp
