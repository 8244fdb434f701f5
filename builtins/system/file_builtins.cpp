/*
 * Adds the file, folder, shortcut and registry built-ins to the engine's command and function
 * tables. Handlers resolve script paths with Path, then work through Qt's file classes and shared
 * helpers such as MatchingNames, FolderWalk and FileText. Opened files and new text lists are kept
 * in storage_handles, and the script holds a handle that it passes to later calls until it is
 * released. Many failures come back as -1, 0, an empty text or silence, while a bad index,
 * dataset, page or shortcut name raises EScriptError. Shortcut and registry commands ask
 * RefuseInConfinedRun before doing anything else.
 */
#include "builtins/system/file_builtins.h"

#include "builtins/office/excel_export.h"
#include "builtins/office/office_arguments.h"
#include "builtins/office/office_servers.h"
#include "builtins/system/ini_files.h"
#include "builtins/system/os_builtins.h"
#include "core/context/process_context.h"
#include "office/zip_package.h"
#include "platform/base/codepage.h"
#include "platform/base/path_resolver.h"
#include "platform/base/registry.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/tables/table_builtins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

namespace zentra {

namespace {

// The file or folder a built-in names in argument `index` (see ScriptFilePath).
template <typename Call>
QString Path(const Call& call, int index)
{
    // A template because commands and functions have different call types; both offer args,
    // session and name. The name tells ScriptFilePath which built-in is asking.
    return ScriptFilePath(call.args.at(index), call.session, call.name.toString());
}

// Texts of files are UTF-8 when they read as such, else code page 1253.
QString DecodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when its result becomes a QString, so this line must come before
    // hasError. Stateless makes a sequence cut off at the end count as an error. A Greek capital
    // alpha in code page 1253 is the byte 0xC1, which UTF-8 never uses, so such a text falls back.
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? cp1253::decode(bytes) : text;
}

// Copies the contents alone, not permissions or times. The source is opened before the target is
// truncated, so a missing source or a folder leaves the target as it was.
bool CopyOneFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Copying in blocks keeps large files out of memory: 45000 bytes pass as 20000, 20000 and
    // 5000.
    char block[20000];
    for (qint64 n; (n = in.read(block, sizeof block)) > 0;) {
        if (out.write(block, n) != n)
            return false;
    }
    return true;
}

// Null when the handle finds no open file; each caller tests for this before using the result.
std::shared_ptr<QFile> OpenHandle(const QString& handle)
{
    return storage_handles::Find<QFile>(handle);
}

void RegisterFileCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    // Failures of single files are not reported.
    c.add(QStringLiteral("CopyFile"), Takes(Text, Text), [](CommandCall& call) {
        const QString target = Path(call, 1);
        QFile::remove(target);
        CopyOneFile(Path(call, 0), target);
    });
    c.add(QStringLiteral("CopyFiles"), Takes(Text, Text).Optional({Text}), [](CommandCall& call) {
        const QString source = Path(call, 0), target = Path(call, 1);
        // The names include sub-folders, which CopyOneFile turns down, so one level of files is
        // copied. The target folder is not created here: in a missing one each open fails and
        // nothing is copied.
        for (const QString& name : MatchingNames(source, call.args.at(2)))
            CopyOneFile(source + u'/' + name, target + u'/' + name);
    });
    c.add(QStringLiteral("DeleteFile"), Takes(Text), [](CommandCall& call) { QFile::remove(Path(call, 0)); });
    c.add(QStringLiteral("DeleteFiles"), Takes(Text).Optional({Text}), [](CommandCall& call) {
        const QString folder = Path(call, 0);
        // Sub-folders match the mask too, but QFile::remove does not delete a folder, so they stay
        // with their contents.
        for (const QString& name : MatchingNames(folder, call.args.at(1)))
            QFile::remove(folder + u'/' + name);
    });
    c.add(QStringLiteral("CopyFileNamesToDataSet"), Takes(Text, Text, Handle, Text), [](CommandCall& call) {
        const QString handle = QString::number(WholeStrict(call.args.at(2)));
        db::Dataset* data = DatasetOfHandle(handle);
        // Checked before the folder is listed, so a wrong handle raises even when no name would
        // match.
        if (!data)
            throw EScriptError(QStringLiteral("\"%1\" names no dataset").arg(handle));
        for (const QString& name : MatchingNames(Path(call, 0), call.args.at(1))) {
            // Each name is posted as a row of its own, in the order MatchingNames gives, with just
            // the one named field filled.
            data->append();
            data->fieldByName(call.args.at(3)).setAsString(name);
            data->post();
        }
    });
    c.add(QStringLiteral("FileClose"), Takes().Optional({Handle}), [](CommandCall& call) {
        // There is no explicit close: a QFile closes itself, writing out what it has buffered,
        // when its last shared pointer goes.
        if (OpenHandle(call.args.at(0)))
            storage_handles::Release(call.args.at(0));
    });
}

void RegisterFileFunctions(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    // Shared by FileCreate and FileOpen, which copy this helper into their handlers because those
    // run long after this function has returned. A file that cannot be opened gives the handle
    // "-1" and raises nothing.
    const auto open = [](FunctionCall& call, QIODevice::OpenMode mode) {
        auto file = std::make_shared<QFile>(Path(call, 0));
        call.typeCode = 6;
        call.result = file->open(mode) ? storage_handles::Put(file) : QStringLiteral("-1");
    };
    // Truncate empties a file that already exists; a script that wants to keep the contents must
    // use FileOpen.
    f.add(QStringLiteral("FileCreate"), Takes(Text).Returns(Handle),
          [open](FunctionCall& call) { open(call, QIODevice::ReadWrite | QIODevice::Truncate); });
    f.add(QStringLiteral("FileOpen"), Takes(Text).Returns(Handle),
          // Opens only what is there: creating is FileCreate's (a missing file gives -1).
          [open](FunctionCall& call) { open(call, QIODevice::ReadWrite | QIODevice::ExistingOnly); });
    const auto write = [](FunctionCall& call, bool line) {
        call.typeCode = 6;
        const auto file = OpenHandle(call.args.at(0));
        // The result counts bytes, not characters, and includes the line break: FileWriteLn of
        // "abc" gives 5. Without an open file it is -1.
        const QByteArray bytes = cp1253::encode(call.args.at(1) + (line ? QStringLiteral("\r\n") : QString()));
        call.result = QString::number(file ? file->write(bytes) : -1);
    };
    f.add(QStringLiteral("FileWrite"), Takes(Handle, Text).Returns(Whole),
          [write](FunctionCall& call) { write(call, false); });
    f.add(QStringLiteral("FileWriteLn"), Takes(Handle, Text).Returns(Whole),
          [write](FunctionCall& call) { write(call, true); });
    // Up to count bytes (at most a megabyte a call), as text up to the first zero byte.
    f.add(QStringLiteral("FileRead"), Takes(Handle, Whole).Returns(Text), [](FunctionCall& call) {
        const auto file = OpenHandle(call.args.at(0));
        if (!file)
            return;
        // A negative count reads nothing. The file position moves past all bytes read, including
        // those cut off below: reading 5 bytes of "ab", zero, "cd" gives "ab", and the next read
        // starts after the "d".
        QByteArray bytes = file->read(std::clamp<qint64>(WholeOr(call.args.at(1), 0), 0, 1 << 20));
        const qsizetype zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        call.result = cp1253::decode(bytes);
    });
    f.add(QStringLiteral("FileSeek"), Takes(Handle, Whole).Optional({Whole}).Returns(Whole), [](FunctionCall& call) {
        call.typeCode = 6;
        const auto file = OpenHandle(call.args.at(0));
        if (!file) {
            call.result = QStringLiteral("-1");
            return;
        }
        const qint64 offset = WholeOr(call.args.at(1), 0);
        const int origin = WholeOr(call.args.at(2), 0);
        // Origin 1 counts from the current position, 2 from the end, any other value from the
        // start. In a file of 100 bytes, offset -10 with origin 2 gives 90; a position before the
        // start fails and gives -1.
        const qint64 base = origin == 1 ? file->pos() : origin == 2 ? file->size() : 0;
        call.result = QString::number(file->seek(base + offset) ? file->pos() : -1);
    });
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    f.add(QStringLiteral("FileExists"), Takes(Text).Returns(Flag),
          [flag](FunctionCall& call) { call.result = flag(QFileInfo(Path(call, 0)).isFile()); });
    f.add(QStringLiteral("DirectoryExists"), Takes(Text).Returns(Flag),
          [flag](FunctionCall& call) { call.result = flag(QFileInfo(Path(call, 0)).isDir()); });
    // Makes the last folder of the path alone and gives 0 when its parent is missing or it already
    // exists. ForceDirectories makes the parents as well and gives 1 for a folder already there.
    f.add(QStringLiteral("CreateDir"), Takes(Text).Returns(Flag),
          [flag](FunctionCall& call) { call.result = flag(QDir().mkdir(Path(call, 0))); });
    f.add(QStringLiteral("ForceDirectories"), Takes(Text).Returns(Flag),
          [flag](FunctionCall& call) { call.result = flag(QDir().mkpath(Path(call, 0))); });
    // Removes an empty folder only; one with contents stays and gives 0.
    f.add(QStringLiteral("RemoveDir"), Takes(Text).Returns(Flag),
          [flag](FunctionCall& call) { call.result = flag(QDir().rmdir(Path(call, 0))); });
    f.add(QStringLiteral("GetCurrentDir"), Takes().Returns(Text),
          [](FunctionCall& call) { call.result = QDir::currentPath(); });
    f.add(QStringLiteral("ExtractFileName"), Takes(Text).Returns(Text), [](FunctionCall& call) {
        const QString path = call.args.at(0);
        // Works on the text alone, so the file need not exist. In "C:\docs\a.txt" the last
        // separator is at 7, so the name starts at 8; with no separator, -1 + 1 keeps the whole
        // text.
        call.result = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    });
    // No drive letters are mapped to shares here: the path stays as it is.
    f.add(QStringLiteral("ExpandUNCFileName"), Takes(Text).Returns(Text),
          [](FunctionCall& call) { call.result = call.args.at(0); });
    // The folder itself is counted along with its contents at every depth: a folder with two files
    // gives 3.
    f.add(QStringLiteral("Dir_GetFileCount"), Takes(Text).Returns(Whole),
          [](FunctionCall& call) { call.result = QString::number(FolderWalk(Path(call, 0)).size()); });
    f.add(QStringLiteral("Dir_GetFilePath"), Takes(Text, Whole).Returns(Text), [](FunctionCall& call) {
        // Index 0 is the folder itself and the last valid index is Dir_GetFileCount less one. The
        // tree is walked afresh on each call, so files added or removed between calls shift the
        // numbers.
        const QStringList walk = FolderWalk(Path(call, 0));
        const int index = WholeOr(call.args.at(1), 0);
        if (index < 0 || index >= walk.size())
            throw EScriptError(QStringLiteral("List index out of bounds (%1)").arg(index));
        call.result = walk.at(index);
    });
    // A new text list of the names; the script frees it with the list built-ins.
    f.add(QStringLiteral("GetFileNames"), Takes(Text).Optional({Text}).Returns(Handle), [](FunctionCall& call) {
        call.result =
            storage_handles::Put(std::make_shared<QStringList>(MatchingNames(Path(call, 0), call.args.at(1))));
    });
    f.add(QStringLiteral("GetFileText"), Takes(Text).Returns(Text),
          [](FunctionCall& call) { call.result = FileText(Path(call, 0)); });
    // A page of the application's HTML folder as a new text list of its lines; only the
    // name's file part counts, so the page stays in that folder.
    f.add(QStringLiteral("html_gettext"), Takes(Text).Returns(Handle), [](FunctionCall& call) {
        const QString resources = call.engine.host().ResourcesFolder(call.session);
        const QString name = QFileInfo(QString(call.args.at(0)).replace(u'\\', u'/')).fileName();
        const QString path = JoinPath(JoinPath(resources, QStringLiteral("HTML")), name);
        if (resources.isEmpty() || name.isEmpty() || name == u".." || !QFileInfo(path).isFile())
            throw EScriptError(QStringLiteral("html_gettext: there is no page \"%1\"").arg(call.args.at(0)));
        QStringList lines = FileText(path).split(QStringLiteral("\r\n"));
        // Safe for an empty page as well: splitting an empty text gives one empty piece, so the
        // list ends up empty.
        lines.removeLast();  // the text ends with a line break
        call.result = storage_handles::Put(std::make_shared<QStringList>(lines));
    });
    f.add(QStringLiteral("GetResourceDir"), Takes().Returns(Text),
          [](FunctionCall& call) { call.result = call.engine.host().ResourcesFolder(call.session); });
    // The folder of documents taken out for editing: the resources' "My Edits".
    f.add(QStringLiteral("GetBorowedDocDir"), Takes().Returns(Text), [](FunctionCall& call) {
        const QString resources = call.engine.host().ResourcesFolder(call.session);
        call.result = resources.isEmpty() ? QString() : JoinPath(resources, QStringLiteral("My Edits"));
    });
}

// The store belongs to the process context; without one this is null and the registry commands do
// nothing.
RegistryStore* Registry()
{
    ProcessContext* process = ProcessContext::Instance();
    return process ? &process->Registry : nullptr;
}

// Goes depth first, so a key is deleted after its sub-keys: for A\B\C the order is C, B, A.
void DeleteKeyTree(RegistryStore& store, const QString& key)
{
    for (const QString& sub : store.SubkeyNames(key))
        DeleteKeyTree(store, key + u'\\' + sub);
    store.DeleteKey(key);
}

void RegisterShellCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    // The arguments are the kind, the target, its command line arguments, the working folder and
    // the shortcut's name.
    c.add(QStringLiteral("PutShortcut"), Takes(Whole, Text, Text, Text, Text), [](CommandCall& call) {
        RefuseInConfinedRun(QStringLiteral("PutShortcut"));
        const QString path = ShortcutPath(call.args.at(0), call.args.at(4));
        if (path.isEmpty())
            return;
        // The desktop or applications folder may not exist yet for this user.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(DesktopEntry(call.args.at(4), Path(call, 1), call.args.at(2), Path(call, 3)).toUtf8());
        file.close();
        // Desktops start only entries their owner may execute.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    });
    c.add(QStringLiteral("DropShortcut"), Takes(Whole, Text), [](CommandCall& call) {
        RefuseInConfinedRun(QStringLiteral("DropShortcut"));
        // Builds the path the way PutShortcut does, so the same kind and name find the same file.
        const QString path = ShortcutPath(call.args.at(0), call.args.at(1));
        if (!path.isEmpty())
            QFile::remove(path);
    });
    // Nothing is reported either way; the fourth argument is not read.
    c.add(QStringLiteral("WriteRegistry"), Takes(Text, Text, Text).Optional({Text}), [](CommandCall& call) {
        RefuseInConfinedRun(QStringLiteral("WriteRegistry"));
        RegistryStore* store = Registry();
        if (!store || call.args.at(0).trimmed().isEmpty())
            return;
        // An error from the store goes to the host's log and the script carries on.
        try {
            RegistryKey key(*store, call.args.at(0), true);
            if (key.IsOpen())
                key.WriteString(call.args.at(1), call.args.at(2));
        } catch (const std::exception& error) {
            call.engine.host().LogException(QString::fromUtf8(error.what()));
        }
    });
    c.add(QStringLiteral("DeleteFromRegistry"), Takes(Text), [](CommandCall& call) {
        RefuseInConfinedRun(QStringLiteral("DeleteFromRegistry"));
        RegistryStore* store = Registry();
        // A blank key is turned away before the recursive delete can start, and a key that does
        // not exist is left alone.
        if (store && !call.args.at(0).trimmed().isEmpty() && store->KeyExists(call.args.at(0)))
            DeleteKeyTree(*store, call.args.at(0));
    });
}

}  // namespace

QStringList MatchingNames(const QString& folder, const QString& mask)
{
    // Qt takes "*.*" literally and would ask for a dot in the name, missing "README"; "*" matches
    // every name.
    const QString pattern = mask.isEmpty() || mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    QDir dir(folder);
    dir.setNameFilters({pattern});
    // Without QDir::CaseSensitive the name filters ignore letter case.
    dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    // A folder that does not exist gives an empty list, so the callers' loops simply do nothing.
    return dir.entryList();
}

QStringList FolderWalk(const QString& folder)
{
    // For a folder D holding a.txt, b with c.txt inside, and z.txt, the walk is D, D/a.txt, D/b,
    // D/b/c.txt, D/z.txt. The folder is listed even when it has no entries.
    QStringList walk{folder};
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString path = folder + u'/' + entry.fileName();
        // A linked folder is not entered, so a link back to a parent cannot make the walk endless.
        // It is not listed either, as it is no file; a link to a file is listed.
        if (entry.isDir() && !entry.isSymLink())
            walk += FolderWalk(path);
        else if (entry.isFile())
            walk << path;
    }
    return walk;
}

QString FileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // split gives at least one piece even for an empty text, so last() is valid.
    QStringList lines = DecodeText(file.readAll()).split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();  // the piece after a final line break is no line
    QString text;
    for (QString& line : lines) {
        // Makes LF and CR LF files come out alike: "a\nb" and "a\r\nb\r\n" both give "a\r\nb\r\n".
        if (line.endsWith(u'\r'))
            line.chop(1);
        text += line + QStringLiteral("\r\n");
    }
    return text;
}

// The kind is looked at before the name, so an unknown kind gives an empty path and never raises.
QString ShortcutPath(const QString& kind, const QString& name)
{
    QString folder;
    if (kind.trimmed() == QLatin1String("1"))
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    else if (kind.trimmed() == QLatin1String("2"))
        folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    else
        return {};
    const QString file = name + QStringLiteral(".desktop");
    // The slash test keeps the shortcut directly in the folder, not in a sub-folder of it.
    if (!office::IsPlainRelativeName(file) || file.contains(u'/'))
        throw EScriptError(QStringLiteral("\"%1\" is no plain shortcut name").arg(name));
    return folder + u'/' + file;
}

QString DesktopEntry(const QString& name, const QString& target, const QString& arguments, const QString& folder)
{
    // Each argument in double quotes, with the characters the entry format reserves
    // escaped, and "%" doubled so no field code is read into it.
    const auto quoted = [](QString text) {
        text.replace(u'%', QStringLiteral("%%"));
        QString out;
        for (QChar c : text) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                out += u'\\';
            out += c;
        }
        out = u'"' + out + u'"';
        // The entry format reads backslashes of a value once more.
        out.replace(u'\\', QStringLiteral("\\\\"));
        // The two layers of escaping are undone in reverse order by the reader. A quote inside an
        // argument ends up with two backslashes before it, a single backslash becomes four, and
        // "50%" becomes "50%%".
        return out;
    };
    // The target is quoted whole, not split, so a path with spaces remains one word.
    QStringList exec{quoted(target)};
    // splitCommand takes the script's own quotes away: -f "my file" gives -f and my file, and each
    // is then quoted anew.
    for (const QString& argument : QProcess::splitCommand(arguments))
        exec << quoted(argument);
    // The entry holds one key a line, so a line break inside a value would start a new key; it
    // becomes a space.
    const auto line = [](QString value) { return value.replace(u'\n', u' ').replace(u'\r', u' '); };
    // All four values go into a single arg call, which fills the places in one pass. With chained
    // calls a "%2" inside a name or path would be taken for a place to fill.
    return QStringLiteral(
               "[Desktop Entry]\nType=Application\nVersion=1.0\nName=%1\nExec=%2\nPath=%3\nIcon=%4\nTerminal=false\n")
        .arg(line(name), line(exec.join(u' ')), line(folder), line(folder + QStringLiteral("/zentra.ico")));
}

void RegisterFileBuiltins(ScriptEngine& engine)
{
    RegisterFileCommands(engine);
    RegisterFileFunctions(engine);
    RegisterShellCommands(engine);
}

}  // namespace zentra
