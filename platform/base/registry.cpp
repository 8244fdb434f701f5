/*
 * Keeps a registry-like tree of keys and values in ordinary files and folders. The store turns
 * backslash-separated key paths into file paths, matching existing names without regard to case. A
 * key object reads its plain and secret values into one map when opened, answers reads from that
 * map and collects changes there. Nothing written reaches the disk until Close or the destructor
 * runs, and then both files are rewritten from the map.
 */
#include "platform/base/registry.h"

#include "platform/base/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace zentra {

// Key file layout: one value per line, "<kind><TAB><name><TAB><data>", UTF-8, with
// backslash escapes for backslash, tab, CR and LF. A key "A\B" is the file "B.key" in the
// folder of "A"; its subkeys live in the folder "B".

namespace {

const QString kValuesSuffix = QStringLiteral(".key");
const QString kSecretsSuffix = QStringLiteral(".secret");

QStringList splitKeyPath(const QString& keyPath)
{
    QStringList parts;
    // Dropped parts are skipped, not applied: "A\..\B" gives A and B, so ".." does not step back
    // up.
    for (const QString& p : keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty() && p != "." && p != "..")  // a key name never leaves the root
            parts << p;
    return parts;
}

// Finds an entry of `dir` whose name equals `name` ignoring case; "" when none.
QString findEntry(const QDir& dir, const QString& name)
{
    // An exact match avoids listing the folder and wins when two entries differ only in case.
    if (QFileInfo::exists(dir.filePath(name)))
        return name;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

// Tabs separate the fields and newlines the lines of a key file, so neither may stand raw in a
// name or in data. The backslash is doubled so that unescape can tell it from the start of an
// escape.
QString escape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescape(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            // Takes the character after the backslash along with it, so a doubled backslash
            // followed by "t" yields a backslash and a "t", not a tab. An unknown escape gives the
            // character itself, and a lone backslash at the end is kept.
            const QChar n = s[++i];
            out += n == QLatin1Char('t')   ? QChar('\t')
                   : n == QLatin1Char('n') ? QChar('\n')
                   : n == QLatin1Char('r') ? QChar('\r')
                                           : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// --- RegistryStore ---

RegistryStore::RegistryStore(QString rootFolder) : m_root(std::move(rootFolder)) {}

QString RegistryStore::DefaultRoot()
{
    const QString env = qEnvironmentVariable("ZENTRA_REGISTRY_ROOT");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/zentra/registry";
}

QString RegistryStore::KeyFolder(const QString& keyPath) const
{
    QDir dir(m_root);
    QString path = m_root;
    // Goes down one folder at a time, because each part is searched in the real folder found for
    // the parts before it. A part that does not exist is kept as written, so the result may name a
    // folder still to be made; nothing is created here.
    for (const QString& part : splitKeyPath(keyPath)) {
        const QString real = findEntry(dir, part);
        path += QLatin1Char('/') + (real.isEmpty() ? part : real);
        dir.setPath(path);
    }
    return path;
}

static QString keyFile(const RegistryStore& store, const QString& keyPath, const QString& suffix)
{
    QStringList parts = splitKeyPath(keyPath);
    // The root key has no last part to name its file after, so its values go into "root" plus the
    // suffix, inside the root folder.
    if (parts.isEmpty())
        return store.Root() + "/root" + suffix;
    const QString last = parts.takeLast();
    // Only the parent parts become folders: "A\B" with ".key" gives the folder of A and the file
    // "B.key" in it. The file is then searched with its suffix, so an existing one in another
    // letter case is reused.
    const QString folder = store.KeyFolder(parts.join(QLatin1Char('\\')));
    const QString real = findEntry(QDir(folder), last + suffix);
    return folder + QLatin1Char('/') + (real.isEmpty() ? last + suffix : real);
}

QString RegistryStore::ValuesFile(const QString& keyPath) const
{
    return keyFile(*this, keyPath, kValuesSuffix);
}
QString RegistryStore::SecretsFile(const QString& keyPath) const
{
    return keyFile(*this, keyPath, kSecretsSuffix);
}

bool RegistryStore::KeyExists(const QString& keyPath) const
{
    // Either sign is enough: a key that has only subkeys has a folder but may have no values file
    // of its own.
    return QFileInfo::exists(ValuesFile(keyPath)) || QFileInfo(KeyFolder(keyPath)).isDir();
}

QStringList RegistryStore::SubkeyNames(const QString& keyPath) const
{
    const QDir dir(KeyFolder(keyPath));
    if (!dir.exists())
        return {};
    QStringList names;
    // One subkey can appear as a folder, a values file and a secrets file, possibly in different
    // letter case. It is reported once, in the spelling met first.
    auto addUnique = [&names](const QString& n) {
        for (const QString& have : names)
            if (have.compare(n, Qt::CaseInsensitive) == 0)
                return;
        names << n;
    };
    for (const QFileInfo& fi : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // completeBaseName cuts only the last suffix, so "v1.2.key" gives the subkey name "v1.2".
        if (fi.isDir())
            addUnique(fi.fileName());
        else if (fi.fileName().endsWith(kValuesSuffix) || fi.fileName().endsWith(kSecretsSuffix))
            addUnique(fi.completeBaseName());
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool RegistryStore::DeleteKey(const QString& keyPath)
{
    // An empty path is refused because KeyFolder would return the root for it, and the recursive
    // removal below would then delete the whole store.
    if (splitKeyPath(keyPath).isEmpty() || !KeyExists(keyPath))
        return false;
    QFile::remove(ValuesFile(keyPath));
    QFile::remove(SecretsFile(keyPath));
    QDir folder(KeyFolder(keyPath));
    if (folder.exists())
        folder.removeRecursively();
    return true;
}

// --- RegistryKey ---

RegistryKey::RegistryKey(const RegistryStore& store, const QString& keyPath, bool create)
{
    // The key stays closed: nothing is loaded, and a later write raises through put.
    if (!store.KeyExists(keyPath) && !create)
        return;
    m_valuesFile = store.ValuesFile(keyPath);
    m_secretsFile = store.SecretsFile(keyPath);
    // The secrets are loaded second, so if a name stands in both files, the secret entry replaces
    // the plain one in the map.
    load(m_valuesFile, false);
    load(m_secretsFile, true);
    m_open = true;
    // The values file is what marks a key as existing, so it is written at once, even when empty.
    // A key known only by its folder gets its file here too, whatever `create` says. A write
    // failure leaves the constructor as an exception.
    if (!QFileInfo::exists(m_valuesFile)) {
        m_dirty = true;  // a created key exists from now on
        Close();
    }
}

RegistryKey::~RegistryKey()
{
    try {
        Close();
    } catch (...) {
        // A destructor must not throw: a key that cannot be written back keeps its file
        // as it was (Close called by the owner reports the failure).
    }
}

void RegistryKey::load(const QString& file, bool secret)
{
    QFile f(file);
    // A file that is not there simply adds no values; a key without secrets has no secrets file.
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(f.readAll());
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype t1 = line.indexOf(QLatin1Char('\t'));
        const qsizetype t2 = t1 < 0 ? -1 : line.indexOf(QLatin1Char('\t'), t1 + 1);
        // The kind is one character, so the first tab must be at index 1. In "n<TAB>Count<TAB>5"
        // the tabs are at 1 and 7, the name takes the five characters between them and the data is
        // the rest.
        if (t1 != 1 || t2 < 0)
            continue;  // not a value line
        // Any kind letter other than "n" is read as a string.
        const Kind kind = line[0] == QLatin1Char('n') ? Kind::Integer : Kind::String;
        const QString name = unescape(line.mid(t1 + 1, t2 - t1 - 1));
        Value v{name, kind, unescape(line.mid(t2 + 1)), secret};
        // The upper-case name is the lookup key, which makes names case-insensitive; the spelling
        // to show and save stays in the value.
        m_values.insert(name.toUpper(), v);
    }
}

void RegistryKey::save(const QString& file, bool secret) const
{
    QList<const Value*> values;
    for (const Value& v : m_values)
        if (v.secret == secret)
            values << &v;
    // Removing the file makes sure that a deleted last secret does not stay on disk. The values
    // file is written even when empty, since it shows that the key exists.
    if (secret && values.isEmpty()) {
        QFile::remove(file);
        return;
    }
    // Sorted so that the file's line order does not depend on the map's order.
    std::sort(values.begin(), values.end(), [](const Value* a, const Value* b) { return a->name < b->name; });
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failure
    // before that leaves the previous contents. It needs the folder to exist, hence the mkpath
    // before it.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw ERegistryException(QStringLiteral("Cannot write registry key file %1: %2").arg(file, out.errorString()));
    // Set before the first byte is written, so the secrets are not put into a file with wider
    // permissions first.
    if (secret)
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray bytes;
    for (const Value* v : values)
        bytes += (QChar(char(v->kind)) + QLatin1Char('\t') + escape(v->name) + QLatin1Char('\t') + escape(v->data)
                  + QLatin1Char('\n'))
                     .toUtf8();
    out.write(bytes);
    // Also covers the write above, whose result is not tested: commit fails if an earlier write
    // did.
    if (!out.commit())
        throw ERegistryException(QStringLiteral("Cannot write registry key file %1: %2").arg(file, out.errorString()));
}

void RegistryKey::Close()
{
    // An unchanged key is not rewritten. Close leaves the key open, so it can be changed and
    // closed again.
    if (!m_open || !m_dirty)
        return;
    // Cleared before saving, so if a save raises, the Close in the destructor does not try again
    // unless another change was made.
    m_dirty = false;
    // The files are replaced one after the other, not together: if the first save raises, the
    // secrets file has not been touched.
    save(m_valuesFile, false);
    save(m_secretsFile, true);
}

// The pointer leads into the map, so it is good only until the map is next changed.
const RegistryKey::Value* RegistryKey::find(const QString& name) const
{
    auto it = m_values.constFind(name.toUpper());
    return it == m_values.constEnd() ? nullptr : &*it;
}

void RegistryKey::put(const QString& name, Kind kind, const QString& data, bool secret)
{
    if (!m_open)
        throw ERegistryException(QStringLiteral("Registry key is not open"));
    const QString key = name.toUpper();
    // Overwriting keeps the spelling first used: writing "path" over "Path" leaves "Path". Kind,
    // data and the secret flag are all replaced, so WriteString on a secret moves it to the plain
    // values file at the next save, and WriteSecret does the reverse.
    auto it = m_values.find(key);
    if (it == m_values.end())
        m_values.insert(key, Value{name, kind, data, secret});
    else
        *it = Value{it->name, kind, data, secret};
    m_dirty = true;
}

bool RegistryKey::ValueExists(const QString& name) const
{
    return find(name) != nullptr;
}

QStringList RegistryKey::ValueNames() const
{
    QStringList names;
    for (const Value& v : m_values)
        names << v.name;
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString RegistryKey::ReadString(const QString& name) const
{
    const Value* v = find(name);
    // A missing value gives a null string; ValueExists tells it from a stored empty one. An
    // integer comes back as its decimal text.
    return v ? v->data : QString();
}

int RegistryKey::ReadInteger(const QString& name) const
{
    const Value* v = find(name);
    // Stays false when the value is missing, so a missing value and text that is no int raise the
    // same error. The stored kind is not looked at: a string "12" reads as 12.
    bool ok = false;
    const int n = v ? v->data.toInt(&ok) : 0;
    if (!ok)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return n;
}

bool RegistryKey::ReadBool(const QString& name) const
{
    // Any number but 0 counts as true, and a missing value raises instead of reading as false.
    return ReadInteger(name) != 0;
}

void RegistryKey::WriteString(const QString& name, const QString& value)
{
    put(name, Kind::String, value, false);
}
void RegistryKey::WriteInteger(const QString& name, int value)
{
    put(name, Kind::Integer, QString::number(value), false);
}
void RegistryKey::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}
void RegistryKey::WriteSecret(const QString& name, const QString& value)
{
    // The flag only decides which file save puts the value in; it is read back with ReadString
    // like any other string.
    put(name, Kind::String, value, true);
}

bool RegistryKey::DeleteValue(const QString& name)
{
    // Only a value really removed marks the key as changed, so deleting an unknown name causes no
    // rewrite.
    if (!m_open || !m_values.remove(name.toUpper()))
        return false;
    m_dirty = true;
    return true;
}

}  // namespace zentra
