/*
 * Describes a stored mail as an INI file that a client can read. The document key leads to the
 * stored file name, the file is parsed as a MIME message, and the values are then written key by
 * key beside it. A draft copy in the same folder supplies what the message does not tell. Lookup
 * and parsing come before the old description is removed, so a key without a readable mail raises
 * and leaves an earlier description in place.
 */
#include "mail/stored_mail_ini.h"

#include "core/context/zthread.h"
#include "mail/mail_rows.h"
#include "mail/mime_message.h"
#include "platform/base/exception.h"
#include "platform/base/ini_file.h"
#include "platform/base/path_resolver.h"
#include "storage/query/service_queries.h"
#include "storage/resources/path_macros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentra {

namespace {

const QString kDescriptionSection = QStringLiteral("OPTIONS");

QString recipientsText(const QList<MailRecipient>& list)
{
    QStringList texts;
    for (const MailRecipient& recipient : list)
        texts << recipient.Text();
    return texts.join(u';');
}

void writeLines(const QString& path, const QString& prefix, const QString& text)
{
    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = body.isEmpty() ? QStringList() : body.split(u'\n');
    WriteIniValue(path, kDescriptionSection, prefix + QStringLiteral("LINES"), QString::number(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        WriteIniValue(path, kDescriptionSection, prefix + QString::number(i), lines[i]);
}

}  // namespace

QString StoredMailIni(TZThread& session, const QString& document)
{
    const QString key = document.trimmed();
    if (!IsMailKey(key))
        throw Exception(QStringLiteral("\"%1\" is not a document key").arg(document));
    const QString stored =
        QueryValue(&session, QStringLiteral("SELECT STORED_FILE_NAME FROM OV_DOC WHERE (OV_DOC=:D)"), {key});
    const QString file = ResolvePath(ExpandPathMacros(stored, session));
    QFile raw(file);
    // The empty name is tested first, so nothing is opened for a document without a stored file;
    // both cases raise the same message.
    if (stored.isEmpty() || !raw.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The document %1 has no stored mail").arg(key));
    const MimeMessage message = MimeMessage::Parse(raw.readAll());
    raw.close();

    const QString folder = QFileInfo(file).path();
    const QString draft = QDir(folder).filePath(QStringLiteral("MAIL.INI"));
    const bool hasDraft = QFile::exists(draft);
    const QString path = file + QStringLiteral(".INI");
    // The values go in one at a time, so lines or attachments of an earlier, longer description
    // would otherwise remain among the new ones.
    QFile::remove(path);
    WriteIniValue(path, kDescriptionSection, QStringLiteral("FROM"), message.FromText());
    WriteIniValue(path, kDescriptionSection, QStringLiteral("TO"), recipientsText(message.To()));
    WriteIniValue(path, kDescriptionSection, QStringLiteral("CC"), recipientsText(message.Cc()));
    WriteIniValue(path, kDescriptionSection, QStringLiteral("SUBJECT"), message.Subject());
    WriteIniValue(path, kDescriptionSection, QStringLiteral("DATETIME"), message.Header(QStringLiteral("Date")));
    WriteIniValue(path, kDescriptionSection, QStringLiteral("PROCESS"),
                  hasDraft ? ReadIniValue(draft, kDescriptionSection, QStringLiteral("PROCESS")) : QString());
    // toInt gives 0 for an empty or non-numeric text, so a draft without a day reads the same as
    // no draft.
    WriteIniValue(
        path, kDescriptionSection, QStringLiteral("SCHED_DATE"),
        QString::number(hasDraft ? ReadIniValue(draft, kDescriptionSection, QStringLiteral("SCHED_DATE")).toInt() : 0));
    writeLines(path, QStringLiteral("BODY"), message.HtmlBody());
    writeLines(path, QStringLiteral("TEXTBODY"), message.TextBody());
    WriteIniValue(path, kDescriptionSection, QStringLiteral("NUMATT"), QString::number(message.Attachments().size()));
    const int listed = hasDraft ? ReadIniValue(draft, kDescriptionSection, QStringLiteral("NUMATT")).toInt() : 0;
    // The draft's own list wins once it counts at least one attachment; a missing, zero or
    // non-numeric NUMATT leads to the query instead.
    if (listed > 0) {
        for (int i = 0; i < listed; ++i) {
            const QString name = ReadIniValue(draft, kDescriptionSection, QStringLiteral("ATT_NAME%1").arg(i));
            // Backslashes are turned first so that fileName() finds the last part on every
            // platform: "C:\docs\a.pdf" gives "a.pdf".
            WriteIniValue(path, kDescriptionSection, QStringLiteral("ATT_NAME%1").arg(i),
                          QFileInfo(QString(name).replace(u'\\', u'/')).fileName());
            WriteIniValue(path, kDescriptionSection, QStringLiteral("ATT_ID%1").arg(i),
                          ReadIniValue(draft, kDescriptionSection, QStringLiteral("ATT_ID%1").arg(i)));
        }
    } else {
        // Sorting by document key keeps the numbering of the attachments the same from one call to
        // the next.
        const QList<ServiceRow> tied =
            QueryRows(&session,
                      QStringLiteral("SELECT OV_DOC.OV_DOC, OV_DOC.FILE_NAME FROM OV_DOC INNER JOIN OV_DOC_REL ON "
                                     "OV_DOC.OV_DOC = OV_DOC_REL.OV_DOC WHERE (OV_DOC_REL.REL_TABLE_NAME = 'OV_DOC') "
                                     "AND (OV_DOC_REL.REL_REC_ID=:D) ORDER BY OV_DOC.OV_DOC"),
                      {key});
        for (qsizetype i = 0; i < tied.size(); ++i) {
            WriteIniValue(path, kDescriptionSection, QStringLiteral("ATT_NAME%1").arg(i),
                          tied[i].value(QStringLiteral("FILE_NAME")));
            WriteIniValue(path, kDescriptionSection, QStringLiteral("ATT_ID%1").arg(i),
                          tied[i].value(QStringLiteral("OV_DOC")));
        }
    }
    return path;
}

}  // namespace zentra
