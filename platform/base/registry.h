#pragma once
// The registry store: keys and their values, in place of the operating system's registry.
// Each key is one file under a root folder ($ZENTRA_REGISTRY_ROOT, else a per-user folder);
// key paths use backslashes ("Software\zentravel\DEMO") and, like value names, ignore
// letter case. Values marked secret live in a second file that only the owner can read.

#include <QHash>
#include <QString>
#include <QStringList>

namespace zentra {

class RegistryStore {
public:
    explicit RegistryStore(QString rootFolder = DefaultRoot());
    static QString DefaultRoot();

    const QString& Root() const { return m_root; }

    // Names of the subkeys of a key, sorted case-insensitively; empty when it has none.
    QStringList SubkeyNames(const QString& keyPath) const;
    bool KeyExists(const QString& keyPath) const;
    // Removes a key, its values and its subkeys.
    bool DeleteKey(const QString& keyPath);

    // Real folder of a key (existing components found case-insensitively) and its files.
    QString KeyFolder(const QString& keyPath) const;
    QString ValuesFile(const QString& keyPath) const;
    QString SecretsFile(const QString& keyPath) const;

private:
    QString m_root;
};

class RegistryKey {
public:
    // Opens a key; with `create`, a missing key is created. IsOpen() tells which.
    RegistryKey(const RegistryStore& store, const QString& keyPath, bool create);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool IsOpen() const { return m_open; }

    bool ValueExists(const QString& name) const;
    QStringList ValueNames() const;

    QString ReadString(const QString& name) const;  // a missing value reads as ""
    // A missing value or a text that is no integer raises ERegistryException.
    int ReadInteger(const QString& name) const;
    bool ReadBool(const QString& name) const;

    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);
    // Written to the owner-only secrets file; read back with ReadString.
    void WriteSecret(const QString& name, const QString& value);
    bool DeleteValue(const QString& name);

    // Writes pending changes (each file through a temporary file and a rename).
    // Also done on destruction, where a failure is swallowed.
    void Close();

private:
    enum class Kind : char { String = 's', Integer = 'n' };
    struct Value {
        QString name;  // as first written
        Kind kind = Kind::String;
        QString data;
        bool secret = false;
    };

    const Value* find(const QString& name) const;
    void put(const QString& name, Kind kind, const QString& data, bool secret);
    void load(const QString& file, bool secret);
    void save(const QString& file, bool secret) const;

    QString m_valuesFile;
    QString m_secretsFile;
    QHash<QString, Value> m_values;  // keyed by the upper-case name
    bool m_open = false;
    bool m_dirty = false;
};

}  // namespace zentra
