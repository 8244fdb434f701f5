#include "platform/base/plugin_module.h"

#include "platform/base/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <mutex>

namespace zentra {

namespace {

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

}  // namespace

QStringList ModuleFolders()
{
    const QString beside = executableFolder();
    QStringList folders{beside, QDir::cleanPath(beside + QStringLiteral("/../lib/zentra"))};
#ifdef ZENTRA_BUILD_MODULE_DIR
    folders << QStringLiteral(ZENTRA_BUILD_MODULE_DIR);
#endif
    folders.removeDuplicates();
    return folders;
}

void* LoadModule(const QString& name, const QString& purpose, int version)
{
    static std::mutex mutex;
    static QHash<QString, void*> opened;
    const std::lock_guard lock(mutex);
    if (void* module = opened.value(name))
        return module;

    const QString file = QStringLiteral("libzentra_%1.so").arg(name);
    const QStringList folders = ModuleFolders();
    const auto fail = [&](const QString& why) {
        return Exception(QStringLiteral("The module for %1 (%2) %3").arg(purpose, file, why));
    };
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + file;
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: the objects it made live until the process ends.
        auto* library = new QLibrary(path);
        if (!library->load())
            throw fail(QStringLiteral("cannot be opened: %1").arg(library->errorString()));
        using Entry = void* (*)(int);
        const auto entry = reinterpret_cast<Entry>(library->resolve("zentra_module"));
        if (!entry)
            throw fail(QStringLiteral("at %1 is not a module of this program").arg(path));
        void* module = entry(version);
        if (!module)
            throw fail(QStringLiteral("at %1 belongs to another version of the program").arg(path));
        opened.insert(name, module);
        return module;
    }
    throw fail(QStringLiteral("is not installed: it was looked for in %1").arg(folders.join(QStringLiteral(", "))));
}

}  // namespace zentra
