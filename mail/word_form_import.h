#pragma once
// A filled Word form that came attached to a mail: when its file name is registered as an
// input form (OV_FORMINPUTTYPE.DOC_NAME), its form fields become a new row of the form's
// table, the attachment is tied to that row ("Activ Form"), and the attachment's tie to the
// sender's business gets the form type's relation type (OV_DOC_RELTYPE2). The table must
// be a plain table name of the database, and only fields that are columns of it are
// written (as bound values, "?" and character 21 removed). The form type's process agent
// (PROCESS_NAME) is then started with the new row's key, the contact and the business. A
// form that cannot be read is logged and leaves the mail as it is.

#include <QString>

namespace zentra {

class TZThread;

void ImportWordFormAttachment(TZThread& session, const QString& businessTie, const QString& fileName,
                              const QString& document, const QString& contact, const QString& business);

}  // namespace zentra
