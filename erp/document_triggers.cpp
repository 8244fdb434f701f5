/*
 * Carries the effects of three kinds of saved row into other tables. A saved permission rebuilds
 * its document's permissions, and a saved ISO document replaces the permission lists of the
 * documents tied to it, ending in the same rebuild. A saved relation of the Word form kind has its
 * file read once, its fields written into the tables a stored map names, and a record of what was
 * collected kept beside them. The handlers return quietly when a key they need is absent, but an
 * unreadable form or a map that does not fit the dictionary raises.
 */
#include "erp/document_triggers.h"

#include "builtins/office/word_input_forms.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "documents/document_rights.h"
#include "erp/ov_trigger_record.h"
#include "erp/posting_tables.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "storage/query/service_queries.h"
#include "storage/resources/path_macros.h"
#include "storage/schema/schema_model.h"

#include <QFile>
#include <QFileInfo>

namespace zentra::erp {

namespace {

void copyPermissions(const QString& isoDocument, const QString& document, TZThread& session)
{
    // The old list goes first, so the document ends with exactly the ISO document's rows, and
    // permissions given to it directly are replaced.
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_DOC_PERM WHERE (OV_DOC = :D)"), {document});
    for (const ServiceRow& row :
         QueryRows(&session,
                   QStringLiteral("SELECT ISEDITOR, ISOWNER, ISVIEWER, OV_USER, OV_POS FROM OV_ISO_DOC_PERM WHERE "
                                  "(OV_ISO_DOC = :K)"),
                   {isoDocument}))
        ExecuteStatement(
            &session,
            QStringLiteral("INSERT INTO OV_DOC_PERM (OV_DOC, ISEDITOR, ISOWNER, ISVIEWER, OV_USER, OV_POS) "
                           "VALUES (:D, :E, :O, :V, :U, :P)"),
            {document, row.value(QStringLiteral("ISEDITOR")), row.value(QStringLiteral("ISOWNER")),
             row.value(QStringLiteral("ISVIEWER")), row.value(QStringLiteral("OV_USER")),
             row.value(QStringLiteral("OV_POS"))});
    // Rebuilt also when the list is empty: the users' rows of the old list must go too.
    RecreateDocumentPermissions(document, session);
}

// The filled form fields of a stored Word form, (name, value) in document order.
std::vector<std::pair<QString, QString>> formFields(const QString& path)
{
    QFile file(path);
    // The format is told by the first bytes and not by the extension, so an old document renamed
    // to .docx gets this message too. A file that cannot be opened skips the test and is left to
    // DocxFormFields.
    if (file.open(QIODevice::ReadOnly) && file.peek(4) == QByteArray("\xD0\xCF\x11\xE0", 4))
        throw Exception(
            QStringLiteral("%1 is a Word 97-2003 document (.doc): only Word forms saved as .docx can be read")
                .arg(QFileInfo(path).fileName()));
    file.close();
    std::vector<std::pair<QString, QString>> fields;
    // A question mark anywhere in the value drops the field from the list, so later lookups report
    // it as not found.
    for (auto& field : DocxFormFields(path))
        if (!field.second.contains(u'?')) {  // unfilled
            LogTrace(QStringLiteral("code [%1]=%2, val=%3").arg(fields.size()).arg(field.first, field.second));
            fields.push_back(std::move(field));
        }
    return fields;
}

// The flag tells a field that is present but empty, whose empty value is stored, from one that is
// absent, which is skipped. When a name occurs twice the first in document order wins.
QString fieldValue(const std::vector<std::pair<QString, QString>>& fields, const QString& name, bool* found)
{
    for (const auto& [fieldName, value] : fields)
        if (fieldName == name) {
            *found = true;
            return value;
        }
    *found = false;
    return {};
}

}  // namespace

void DocumentPermissionSaved(TSTable& permission, TZThread& session)
{
    const QString document = FieldText(permission, QStringLiteral("OV_DOC")).trimmed();
    if (!IsNoKey(document))
        RecreateDocumentPermissions(document, session);
}

void IsoDocumentSaved(TSTable& isoDocument, TZThread& session)
{
    const QString key = TriggerKey(isoDocument);
    if (IsNoKey(key))
        return;
    // The ISO document is found through the table name and row key its OV_DOC row holds. Without
    // such a row the handler ends here, and the related document below is not updated either.
    const QString document = QueryValue(
        &session, QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE (TBLNAME = 'OV_ISO_DOC') AND (RID = :K)"), {key});
    if (IsNoKey(document))
        return;
    copyPermissions(key, document, session);
    const QString related =
        QueryValue(&session,
                   QStringLiteral("SELECT OV_DOC FROM OV_DOC_REL WHERE (RTYPE = 'ISO_DOC') AND (REL_TABLE_NAME = "
                                  "'OV_ISO_DOC') AND (REL_REC_ID = :K)"),
                   {key});
    // The related document gets its own full copy of the same list, replacing its old one in turn.
    if (!IsNoKey(related))
        copyPermissions(key, related, session);
}

// Goes from the relation to its collection type, then to the form's fields, then record by record
// through the type's map. Once a record is collected, later saves of the relation do nothing, even
// if the form has changed. When no record number has a map, no OV_DATACOLLECT row is written and
// the next save tries again.
void DocumentRelationSaved(TSTable& relation, TZThread& session)
{
    const QString key = TriggerKey(relation);
    if (IsNoKey(key))
        return;
    // The inner joins give no row when the relation has no type or the type collects nothing. The
    // empty row taken in its place has no DTYPE, which ends the handler below.
    const ServiceRow type =
        QueryRows(
            &session,
            QStringLiteral("SELECT OV_DOC_RELTYPE2.OV_DATACOLLECTTYPE AS DTYPE, OV_DATACOLLECTTYPE.FORM_TYPE AS "
                           "FTYPE, OV_DATACOLLECTTYPE.OPN_COMMAND AS COMMAND, OV_DATACOLLECTTYPE.FORM_NAME AS FNAME, "
                           "OV_DATACOLLECTTYPE.RECCOUNT AS RCOUNT FROM (OV_DOC_REL INNER JOIN OV_DOC_RELTYPE2 ON "
                           "OV_DOC_REL.OV_DOC_RELTYPE2 = OV_DOC_RELTYPE2.OV_DOC_RELTYPE2) INNER JOIN "
                           "OV_DATACOLLECTTYPE ON OV_DOC_RELTYPE2.OV_DATACOLLECTTYPE = "
                           "OV_DATACOLLECTTYPE.OV_DATACOLLECTTYPE WHERE (OV_DOC_REL.OV_DOC_REL = :R)"),
            {key})
            .value(0);
    const QString collectType = type.value(QStringLiteral("DTYPE")).trimmed();
    if (IsNoKey(collectType) || type.value(QStringLiteral("FTYPE")) != u"WORD FORM")
        return;
    // A relation is collected once.
    if (!IsNoKey(
            QueryValue(&session, QStringLiteral("SELECT COUNT(*) FROM OV_DATACOLLECT WHERE (OV_DOC_REL = :R)"), {key})))
        return;
    const QString stored =
        QueryValue(&session,
                   QStringLiteral("SELECT OV_DOC.STORED_FILE_NAME FROM OV_DOC_REL INNER JOIN OV_DOC ON "
                                  "OV_DOC_REL.OV_DOC = OV_DOC.OV_DOC WHERE (OV_DOC_REL.OV_DOC_REL = :R)"),
                   {key});
    const auto fields = formFields(ExpandPathMacros(stored, session));
    bool counted = false;
    // A count that is missing or not a number means one record, while a stored 0 is a number and
    // collects nothing.
    int records = type.value(QStringLiteral("RCOUNT")).trimmed().toInt(&counted);
    if (!counted)
        records = 1;
    // Without an application there is no dictionary, so the first record that has a map is refused
    // before anything is inserted.
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    QString command = type.value(QStringLiteral("COMMAND"));
    // Counts from 1 to match RECNO. A number without map rows is passed over and the later ones
    // are still collected.
    for (int j = 1; j <= records; ++j) {
        const QList<ServiceRow> map =
            QueryRows(&session,
                      QStringLiteral("SELECT FLD_NAME, REC_NAME, DNAME FROM OV_DATACOLLECTTYPE_ITM WHERE "
                                     "(OV_DATACOLLECTTYPE = :T) AND (RECNO = :N)"),
                      {collectType, QString::number(j)});
        if (map.isEmpty())
            continue;
        // The target table and its fields come from rows users write: only the
        // dictionary's names reach the statement.
        const QString target = map.front().value(QStringLiteral("REC_NAME")).trimmed();
        // The first map row names the table for the whole record; REC_NAME in the other rows is
        // not looked at.
        const TSTable* table = schema ? schema->FindTable(target) : nullptr;
        if (!table)
            throw Exception(QStringLiteral("The data collection names the table \"%1\", which is not in the data "
                                           "dictionary")
                                .arg(target));
        // Three lists kept in step: entry i of each is the column, its parameter mark and its
        // value.
        QStringList names, marks, values;
        for (const ServiceRow& row : map) {
            bool found = false;
            const QString value = fieldValue(fields, row.value(QStringLiteral("DNAME")), &found);
            // The column is left out of the insert, so the database gives it its default.
            if (!found)
                continue;
            // Takes what follows the last dot: "ORDERS.TOTAL" gives "TOTAL", and a name without a
            // dot stays whole.
            const QString name = row.value(QStringLiteral("FLD_NAME")).section(u'.', -1).trimmed();
            const TSField* field = table->FindFieldDef(name);
            if (!field)
                throw Exception(QStringLiteral("The data collection names the field \"%1\", which table %2 does not "
                                               "have")
                                    .arg(name, table->name));
            // An INSERT may name a column once, so of two map rows for the same field the first
            // one found in the form wins. Comparing the dictionary's spelling catches names the
            // map writes differently.
            if (names.contains(field->name))
                continue;
            names << field->name;
            // The size is read before the mark is added, so two fields give ([A], [B]) VALUES
            // (:V0, :V1).
            marks << QStringLiteral(":V%1").arg(marks.size());
            values << value;
        }
        // A row is inserted even when the form fills none of the mapped fields, so the open
        // command below still has a new key to take.
        if (names.isEmpty())
            ExecuteStatement(&session, QStringLiteral("INSERT INTO [%1] DEFAULT VALUES").arg(table->name));
        else
            ExecuteStatement(
                &session,
                QStringLiteral("INSERT INTO [%1] ([%2]) VALUES (%3)")
                    .arg(table->name, names.join(QStringLiteral("], [")), marks.join(QStringLiteral(", "))),
                values);
        // Only the first record's key enters the open command, as it is kept for the others.
        command.replace(QStringLiteral("__xx__"), LastInsertedKey(&session));
        // With a first key of 57, "open __xx__" is stored as "open 57". The mark is then gone, so
        // the second record stores "open 57" as well.
        ExecuteStatement(&session,
                         QStringLiteral("INSERT INTO OV_DATACOLLECT (OV_DOC_REL, OV_DATACOLLECTTYPE, FORM_NAME, "
                                        "OPN_COMMAND) VALUES (:R, :T, :F, :C)"),
                         {key, collectType, type.value(QStringLiteral("FNAME")), command});
        // Taken before the item rows go in, since each of those inserts would change the last key,
        // and all items of this record must point to this one.
        const QString collected = LastInsertedKey(&session);
        // A second pass notes the answers under their names in the form. It includes a field the
        // insert left out because its column was already filled.
        for (const ServiceRow& row : map) {
            bool found = false;
            const QString name = row.value(QStringLiteral("DNAME"));
            const QString value = fieldValue(fields, name, &found);
            if (found)
                ExecuteStatement(
                    &session,
                    QStringLiteral("INSERT INTO OV_DATACOLLECT_ITM (OV_DATACOLLECT, OPN_COMMAND, FLD_NAME, "
                                   "FLD_VALUE) VALUES (:D, :C, :N, :V)"),
                    {collected, command, name, value});
        }
    }
}

}  // namespace zentra::erp
