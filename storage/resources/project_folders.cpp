/*
 * Tells where a session's application keeps its folders, and whether a name or path may be joined
 * to one of them. The folder lookups share one accessor that raises when the session has no
 * application. The name checks look at the text alone and take both slashes as separators on every
 * platform. The server's folder needs both halves: the address must pass as a plain name before it
 * is joined to the resource folder.
 */
#include "storage/resources/project_folders.h"

#include "core/context/local_ip.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"

#include <QRegularExpression>

namespace zentra {

namespace {

const TZServer& applicationOf(const TZThread& context)
{
    if (!context.Application)
        throw EInOutError(QStringLiteral("The session has no application"));
    return *context.Application;
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

}  // namespace

QString BareFileName(const QString& path)
{
    // The index is signed, so an empty path starts at -1 and skips the loop. A path that ends in a
    // separator gives an empty name.
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isSeparator(path[i]))
            return path.mid(i + 1);
    return path;
}

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (isSeparator(c) || c.isNull())
            return false;
    return true;
}

bool IsConfinedRelativePath(const QString& path)
{
    if (path.contains(QChar(0)))
        return false;
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Whole components are compared, so "a..b" passes and "a/../b" does not. A leading separator
    // only adds an empty first component, which lets ExpandPathMacros pass the text that follows a
    // macro.
    const QStringList parts = path.split(separators);
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return false;
    return true;
}

QString JoinStoredPath(const QString& folder, const QString& name)
{
    // A separator put before the name here would turn it into a path from the root.
    if (folder.isEmpty())
        return name;
    if (isSeparator(folder.back()))
        return folder + name;
    return folder + QLatin1Char('\\') + name;
}

QString ResourceFolderOf(const TZThread& context)
{
    return applicationOf(context).ResourceFolder;
}

QString MyEditsFolderOf(const TZThread& context)
{
    const TZServer& server = applicationOf(context);
    if (!server.MyEditsFolder.isEmpty())
        return server.MyEditsFolder;
    return JoinStoredPath(server.ResourceFolder, QStringLiteral("My Edits"));
}

QString DocumentsFolderOf(const TZThread& context)
{
    return applicationOf(context).DocumentsFolder;
}

QString ServerAddressOf(const TZThread& context)
{
    const TZServer& server = applicationOf(context);
    if (!server.ServerAddress.isEmpty())
        return server.ServerAddress;
    return StationIP();
}

QString ServerCopyFolderOf(const TZThread& context)
{
    const QString server = ServerAddressOf(context);
    if (!IsPlainFileName(server))
        throw EInOutError(QStringLiteral("The server address \"%1\" cannot name a folder").arg(server));
    return JoinStoredPath(ResourceFolderOf(context), server);
}

}  // namespace zentra
