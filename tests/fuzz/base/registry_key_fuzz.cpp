// Registry key files lie in a folder of the user's, where anything may write them: any
// bytes open as a key whose values read back as strings, integers or flags (a value that
// is no integer raises ERegistryException), and a key written back holds the same values.

#include "platform/base/exception.h"
#include "platform/base/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

using namespace zentra;

const QString kKey = QStringLiteral("Software\\zentravel\\FUZZ");
const QString kWritten = QStringLiteral("written back");

QHash<QString, QString> readAll(RegistryKey& key)
{
    QHash<QString, QString> values;
    for (const QString& name : key.ValueNames()) {
        values.insert(name, key.ReadString(name));
        try {
            key.ReadInteger(name);
            key.ReadBool(name);
        } catch (const ERegistryException&) {
        }
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir root;
    const RegistryStore store(root.path());
    const QString file = store.ValuesFile(kKey);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    out.write(reinterpret_cast<const char*>(data), qint64(size));
    out.close();

    QHash<QString, QString> before;
    {
        RegistryKey key(store, kKey, false);
        if (!key.IsOpen())
            __builtin_trap();
        before = readAll(key);
        key.WriteString(kWritten, QStringLiteral("x"));
        key.Close();
    }
    RegistryKey again(store, kKey, false);
    QHash<QString, QString> after = readAll(again);
    for (auto* values : {&before, &after})
        values->removeIf([](const auto& item) { return item.key().compare(kWritten, Qt::CaseInsensitive) == 0; });
    if (after != before)
        __builtin_trap();
    return 0;
}
