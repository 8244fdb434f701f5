/*
 * Produces the signature page for a new mail by running a template from the server and writing the
 * result into the local server copy folder. The server names the template and the unit's picture;
 * both are looked up as project resources and then used from that folder. Failures are only
 * logged, so the caller gets either a path or an empty string and no message appears.
 */
#include "mail/windows/mail_signature.h"

#include "core/context/zthread.h"
#include "mail/mail_reading_requests.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "script/html_template.h"
#include "storage/resources/project_folders.h"
#include "storage/resources/project_resources.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace zentra {

QString WriteMailSignaturePage(ScriptEngine& engine, TZThread& session)
{
    QString templateName, unitPicture;
    try {
        // The server answers the unit of the request's own user: a client reads no positions.
        const MailSignature own = AskMailSignature(session);
        templateName = own.page;
        unitPicture = own.picture;
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("No mail signature: %1").arg(QString::fromUtf8(e.what())));
        return {};
    }
    if (templateName.isEmpty())
        return {};
    const QString folder = ResolvePath(ServerCopyFolderOf(session));
    // The template and its pictures as the server has them now; a picture the server lacks
    // is simply not shown.
    const auto freshPictureAddress = [&session, &folder](QString name) {
        // An empty address is returned instead of leaving the picture out, because the template
        // gets its parameters by position and the later ones must not shift.
        if (name.isEmpty() || !ResourceFileExists(name, session))
            return QString();
        return QUrl::fromLocalFile(folder + u'/' + name).toString();
    };
    QString fetched = templateName;
    QStringList lines;
    // Only the file name of the template is used below the copy folder: "x/sign.htm" is read as
    // "sign.htm" there. If the file is missing or cannot be opened, lines stays empty.
    if (ResourceFileExists(fetched, session)) {
        // Read where it was fetched to: a client's copy folder is named after its server.
        QFile source(folder + u'/' + QFileInfo(templateName).fileName());
        if (source.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(source.readAll()).split(u'\n');
    }
    const QStringList parameters{QStringLiteral("__USERSIGN"),
                                 session.UserKey,
                                 QString(),
                                 freshPictureAddress(unitPicture),
                                 freshPictureAddress(QStringLiteral("OV_FACEBOOK.PNG")),
                                 freshPictureAddress(QStringLiteral("OV_LINKEDIN.PNG")),
                                 freshPictureAddress(QStringLiteral("OV_TWITTER.PNG")),
                                 QStringLiteral("0")};
    QStringList page;
    try {
        // The exception is caught just below, so a missing template takes the same path as a
        // failing one: it is logged, and the page is still written, here with no content.
        if (lines.isEmpty())
            throw EInOutError(QStringLiteral("the template could not be fetched"));
        RunHtmlTemplate(engine, nullptr, QFileInfo(templateName).fileName(), lines, parameters, &session, &page,
                        nullptr);
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("The mail signature %1 failed: %2").arg(templateName, QString::fromUtf8(e.what())));
    }
    // The name is fixed, so each call replaces the page of the call before; Truncate makes sure no
    // rest of a longer signature remains.
    const QString path = folder + QStringLiteral("/_SIGNMAIL.HTM");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        LogTrace(QStringLiteral("The mail signature could not be written to %1").arg(path));
        return {};
    }
    file.write(page.join(u'\n').toUtf8());
    return path;
}

}  // namespace zentra
