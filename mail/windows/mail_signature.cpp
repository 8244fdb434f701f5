#include "mail/windows/mail_signature.h"

#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/db/field.h"
#include "script/html_template.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_folders.h"
#include "storage/resources/project_resources.h"

#include <QFile>
#include <QUrl>

namespace zentra {

QString WriteMailSignaturePage(ScriptEngine& engine, TZThread& session)
{
    QString templateName, unitPicture;
    try {
        TZQuery query(&session);
        query.SQL = QStringList{QStringLiteral("SELECT OV_ORGAN_UNIT.MAIL_SIGNATURE_HTM, OV_ORGAN_UNIT.UIMAGE "
                                               "FROM (OV_ORGAN_UNIT INNER JOIN OV_POS ON OV_ORGAN_UNIT.OV_ORGAN_UNIT "
                                               "= OV_POS.OV_ORGAN_UNIT) INNER JOIN OV_USER ON OV_POS.OV_POS = "
                                               "OV_USER.DEFAULT_ROLE WHERE (OV_USER.OV_USER = :U)")};
        query.ParamValues = {session.UserKey};
        query.Activate(true);
        if (query.Eof())
            return {};
        templateName = query.Field(0).asString().trimmed();
        unitPicture = query.Field(1).asString().trimmed();
    } catch (const std::exception& e) {
        // An application without organisation units or default positions signs nothing.
        LogTrace(QStringLiteral("No mail signature: %1").arg(QString::fromUtf8(e.what())));
        return {};
    }
    if (templateName.isEmpty())
        return {};
    const QString folder = ResolvePath(ServerCopyFolderOf(session));
    // The template and its pictures as the server has them now; a picture the server lacks
    // is simply not shown.
    const auto freshPictureAddress = [&session, &folder](QString name) {
        if (name.isEmpty() || !ResourceFileExists(name, session))
            return QString();
        return QUrl::fromLocalFile(folder + u'/' + name).toString();
    };
    QString fetched = templateName;
    ResourceFileExists(fetched, session);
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
        ProcessHtmlTemplate(engine, nullptr, templateName, parameters, &session, &page, nullptr);
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("The mail signature %1 failed: %2").arg(templateName, QString::fromUtf8(e.what())));
    }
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
