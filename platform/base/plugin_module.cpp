/*
 * Finds a shared-object module by name in a fixed list of folders, opens it and asks its exported
 * entry function for the interface object. The result is kept in a process-wide table under a
 * mutex, so later requests for the same name get the same object without touching the disk.
 * Failures are raised as exceptions that carry the purpose, the file name and the reason.
 */
#include "platform/base/plugin_module.h"

#include "platform/base/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <memory>
#include <mutex>

namespace zentra {

namespace {

QString executableFolder()
{
    // applicationDirPath needs the application object. Before it exists, the folder comes from the
    // /proc/self/exe link, resolved to the real file.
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
    // Keeps the first of equal entries, so the search order stays the same.
    folders.removeDuplicates();
    return folders;
}

void* LoadModule(const QString& name, const QString& purpose, int version)
{
    // Never unloaded: the objects a module made live until the process ends. Its library is
    // kept beside it in a table never destroyed, so both stay reachable to the very end.
    struct Opened {
        QLibrary* library = nullptr;
        void* module = nullptr;
    };
    static std::mutex mutex;
    static auto& opened = *new QHash<QString, Opened>();
    // Held for the whole load, so two threads asking at once open the module once. The mutex is
    // not recursive: a module's entry function must not call LoadModule on the same thread.
    const std::lock_guard lock(mutex);
    // Found by name alone; `version` is passed on only when the module is first opened.
    if (void* module = opened.value(name).module)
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
        // Owned here until the module is accepted, so the throws below free the wrapper. The first
        // folder that has the file decides: if that file fails, later folders are not tried.
        auto library = std::make_unique<QLibrary>(path);
        if (!library->load())
            throw fail(QStringLiteral("cannot be opened: %1").arg(library->errorString()));
        using Entry = void* (*)(int);
        const auto entry = reinterpret_cast<Entry>(library->resolve("zentra_module"));
        if (!entry)
            throw fail(QStringLiteral("at %1 is not a module of this program").arg(path));
        void* module = entry(version);
        if (!module)
            throw fail(QStringLiteral("at %1 belongs to another version of the program").arg(path));
        // Only a success is recorded, so a failed module is looked for again on the next request.
        // The table takes over the library object.
        opened.insert(name, {library.release(), module});
        return module;
    }
    throw fail(QStringLiteral("is not installed: it was looked for in %1").arg(folders.join(QStringLiteral(", "))));
}

}  // namespace zentra
