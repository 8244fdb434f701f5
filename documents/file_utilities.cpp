/*
 * Finds the icon for a file name, writes a browser's page to disk and offers both to scripts. A
 * script's icon is kept behind a storage handle: GetFileIcon puts it there and DestroyIcon
 * releases it, so a script has to pair the two calls.
 */
#include "documents/file_utilities.h"

#include "builtins/forms/form_access.h"
#include "controls/browser_view.h"
#include "controls/element_browser.h"
#include "platform/base/exception.h"
#include "script/builtin_signature.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/tables/table_builtins.h"

#include <QFile>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QSaveFile>

#include <memory>

namespace zentra {

QIcon FileTypeIcon(const QString& fileName, QString* themeName)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // The type's own icon name is tried before the broader generic one, so a theme without the
    // exact icon can still give a related one.
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        if (name.isEmpty() || !QIcon::hasThemeIcon(name))
            continue;
        if (themeName)
            *themeName = name;
        return QIcon::fromTheme(name);
    }
    if (themeName)
        themeName->clear();
    return QFileIconProvider().icon(QAbstractFileIconProvider::File);
}

void SaveBrowserDocument(TBrowserView& view, const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(view.Html().toUtf8()) < 0 || !file.commit())
        throw Exception(QStringLiteral("The page could not be saved to \"%1\"").arg(fileName));
}

void RegisterFileUtilityBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    engine.functions().add(QStringLiteral("GetFileIcon"), Takes(Text, Text).Returns(Handle), [](FunctionCall& c) {
        // Only the text "1" asks for the small icon; an empty or any other value gives the large
        // one.
        const int size = c.args.at(1) == u"1" ? kSmallFileIcon : kLargeFileIcon;
        auto icon = std::make_shared<QIcon>(FileTypeIcon(c.args.at(0)).pixmap(size, size));
        c.result = storage_handles::Put(std::move(icon));
    });
    engine.commands().add(QStringLiteral("DestroyIcon"), Takes(Handle), [](CommandCall& c) {
        // A handle that holds no QIcon is left alone.
        if (storage_handles::Find<QIcon>(c.args.at(0)))
            storage_handles::Release(c.args.at(0));
    });
    engine.commands().add(QStringLiteral("SaveBrowserDocument"), Takes(Handle, Text), [](CommandCall& c) {
        TComponent* component = ComponentAt(c.args.at(0));
        TBrowserView* view = dynamic_cast<TBrowserView*>(component);
        // The handle may name the view itself or the element around it; a null component fails
        // both casts and ends in the error below.
        if (auto* element = dynamic_cast<TBrowseFrame*>(component))
            view = element->View();
        if (!view)
            throw EScriptError(QStringLiteral("SaveBrowserDocument: \"%1\" is no browser").arg(c.args.at(0)));
        SaveBrowserDocument(*view, c.args.at(1));
    });
}

}  // namespace zentra
