/*
 * Turns document names into paths and checks them. Relative names are brought to slashes, refused
 * when blank, absolute or climbing, and then joined to their folder; full paths get a yes-or-no
 * test for the same climbing component instead. Legacy names are mapped to the current format by
 * suffix alone, while a file's real format is judged from its first bytes. Nothing is kept between
 * calls.
 */
#include "office/document_names.h"

#include "office/office_error.h"
#include "platform/base/path_resolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentra::office {

QString ConfinedPath(const QString& folder, const QString& name, bool joinWithoutSeparator)
{
    QString relative = name;
    relative.replace(u'\\', u'/');
    if (relative.startsWith(u'/') && joinWithoutSeparator)
        relative.remove(0, 1);
    const bool absolute = relative.startsWith(u'/') || (relative.size() > 1 && relative[1] == u':');
    bool climbs = false;
    // Whole components are compared, so "a..b.docx" passes, while "sub/../a.docx" is refused even
    // though it would end inside the folder.
    for (const QString& part : relative.split(u'/'))
        climbs = climbs || part == QLatin1String("..");
    if (name.trimmed().isEmpty() || absolute || climbs || folder.isEmpty())
        throw EOfficeError(QStringLiteral("The document name \"%1\" is refused: it must name a file inside the "
                                          "application's folder")
                               .arg(name));
    return ResolvePath(JoinPath(folder, relative));
}

bool IsPlainFullPath(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    if (!QFileInfo(p).isAbsolute())
        return false;
    for (const QString& part : p.split(u'/')) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString CurrentFormatName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0
        || suffix.compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0)
        return path + (suffix.at(0).isUpper() ? QLatin1Char('X') : QLatin1Char('x'));
    return path;
}

QString ExistingDocument(const QString& path)
{
    const QString current = CurrentFormatName(path);
    return current != path && QFileInfo::exists(current) ? current : path;
}

void RefuseLegacyBinary(const QString& path)
{
    // The first four bytes decide, not the name; a file that cannot be opened or is shorter passes
    // without an error.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\xD0\xCF\x11\xE0", 4))
        Fail(QFileInfo(path).fileName(),
             QStringLiteral("is a legacy binary Office 97-2003 file (.doc or .xls), which is "
                            "not supported; save it as .docx or .xlsx"));
}

}  // namespace zentra::office
