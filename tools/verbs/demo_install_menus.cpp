/*
 * Compiles the menu texts of menus.json into menu files. For each entry WriteDemoMenus checks the
 * file name, has the text lines parsed into a menu tree, and turns the tree into the bytes saved
 * under that name. The first fault ends the run, and files saved before it stay.
 */
#include "tools/verbs/demo_install_menus.h"

#include "core/menus/menu_text.h"
#include "platform/base/exception.h"
#include "storage/resources/menu_file.h"
#include "storage/resources/res_stream.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zentra::demo {

namespace {

[[noreturn]] void fail(const QString& fault)
{
    throw Exception(QStringLiteral("menus.json: %1").arg(fault));
}

}  // namespace

QStringList WriteDemoMenus(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite)
{
    QFile file(QDir(descriptionFolder).filePath(QStringLiteral("menus.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};  // a description without menus
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull())
        fail(error.errorString());
    QStringList written;
    for (const QJsonValue& value : document.object().value(QStringLiteral("menus")).toArray()) {
        const QJsonObject m = value.toObject();
        const QString name = m.value(QStringLiteral("file")).toString();
        // An empty name fails as well, and so does "MAIN.mn", since the comparison minds case.
        // Separators are refused because the name is joined to the resource folder as it stands.
        if (!name.endsWith(QStringLiteral(".MN")) || name.contains(u'/') || name.contains(u'\\'))
            fail(QStringLiteral("a menu's \"file\" must be a plain name ending with .MN (\"%1\")").arg(name));
        const QString path = QDir(resourceFolder).filePath(name);
        if (!rewrite && QFile::exists(path))
            continue;
        QStringList lines;
        for (const QJsonValue& line : m.value(QStringLiteral("text")).toArray())
            lines << line.toString();
        // Parsed before anything is saved, so a faulty text leaves an existing file of that name
        // as it was.
        const MenuTextResult parsed = ParseMenuText(lines);
        if (!parsed.Problem.isEmpty())
            fail(QStringLiteral("%1: %2").arg(name, parsed.Problem));
        MenuTree menu;
        menu.Items = parsed.Items;
        TRes res(MenuFileBytes(menu));
        res.SaveToFile(path);
        written << name;
    }
    return written;
}

}  // namespace zentra::demo
