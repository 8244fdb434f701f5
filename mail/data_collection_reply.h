#pragma once
// The answers of a data-collection reply written back (ProcessDataCollectReply). The reply's
// HTML body (read by libxml2's HTML parser, never fetching anything) carries the marker
// "KVERSION=<version>/<name>=<value>/<name>=<collection>" in a table; the first following
// table holding a cell "ID" is the form: after its header row, each row gives an item id,
// a label and the answer. An item of that collection writes its answer ("*": empty) into
// its target column (REC_NAME's column after the "." of FLD_NAME, the record by the table's
// key) and into itself, marked done; an item "M<n>" answered "1" is a chosen menu entry.
// Then the collection is marked done with the reply's tie to the contact, and the agent of
// its process's campaign is asked ("DATA_SUBMITED" once when a value was written, and once
// per chosen menu entry).
//
// A reply writes only the items of its own collection, while that collection is open and
// when the reply comes from the collection's addressee (a collection without one takes no
// reply) and answers a mail the server sent to that address (its In-Reply-To or References
// names the mail's Message-ID); a mail to more than one address or with a copy is no reply. Target tables and columns are checked
// against the schema and every value is bound.

#include <QList>
#include <QPair>
#include <QString>

namespace zentra {

class MimeMessage;
class TZThread;

// The parts of a reply form: the collection named by its marker and the rows of its form.
struct DataCollectReplyForm {
    QString collection;                   // empty: no marker, or a marker without collection
    QList<QPair<QString, QString>> rows;  // item id, answer
};

// Reads the form out of a reply's HTML.
DataCollectReplyForm ReadDataCollectReply(const QString& html);

// Answers whether the mail was read as a reply.
bool ProcessDataCollectReply(const MimeMessage& message, const QString& contactTie, TZThread& session);

}  // namespace zentra
