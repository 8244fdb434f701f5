// The file, folder, shortcut, registry and operating-system built-ins, on real folders:
// files copied and deleted by mask, the folder walk, whole texts, file handles,
// shortcuts under a temporary HOME, registry keys of the application's store, and a
// program run with an argument list and waited for.

#include "builtins/system/file_builtins.h"
#include "builtins/system/os_builtins.h"
#include "platform/base/exception.h"
#include "platform/base/registry.h"
#include "script/confined_run.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "tests/builtins/builtins_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace zentra::test {
namespace {

using FileBuiltins = BuiltinsFixture;

// The assertion returns from this helper only, so a failed open marks the test as failed while the
// test itself goes on. Missing parent folders are made first, which lets callers name nested paths
// directly.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The script lines build on one another: the copy must come before the delete empties the source,
// and the count and paths are read after it, when only c.dat is left there.
TEST_F(FileBuiltins, CopyAndDeleteByMask)
{
    const QString from = dir.path() + QStringLiteral("/from"), to = dir.path() + QStringLiteral("/to");
    Write(from + QStringLiteral("/a.TXT"), QByteArray(45000, 'x'));  // three blocks of the copy
    Write(from + QStringLiteral("/b.txt"), "b");
    Write(from + QStringLiteral("/c.dat"), "c");
    QDir().mkpath(to);
    // The masks are deliberately in the other case than some of the files: "*.txt" has to pick
    // a.TXT and "*.TXT" has to pick b.txt. The raw string keeps the backslashes, so the script's
    // paths mix both separators.
    run(QStringLiteral(R"(call CopyFiles("%1", "%2", "*.txt")
call DeleteFiles("%1", "*.TXT")
n = Dir_GetFileCount("%1")
first = Dir_GetFilePath("%1", 0)
last = Dir_GetFilePath("%1", 1)
call CopyFile("%2\b.txt", "%2\B2.txt")
call DeleteFile("%2\b.txt"))")
            .arg(from, to));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    // B2.txt stands alone because b.txt was copied to it and then deleted. The name sort is
    // case-sensitive, which puts the capital B before the small a.
    EXPECT_EQ(QDir(to).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("B2.txt"), QStringLiteral("a.TXT")}));
    EXPECT_EQ(QFileInfo(to + QStringLiteral("/a.TXT")).size(), 45000);
    EXPECT_EQ(QDir(from).entryList(QDir::Files), QStringList{QStringLiteral("c.dat")});
    // The folder itself counts: entry 0 is the folder and entry 1 is c.dat, which makes 2.
    EXPECT_EQ(var(QStringLiteral("n")), QStringLiteral("2"));
    EXPECT_EQ(var(QStringLiteral("first")), from);
    EXPECT_EQ(var(QStringLiteral("last")), from + QStringLiteral("/c.dat"));
}

// The walk goes depth first and by name, with files and folders sorted together: the contents of
// "a" come before "b.txt", and "empty" comes last.
TEST_F(FileBuiltins, FolderWalkListsEachFolderBeforeItsContents)
{
    const QString root = dir.path() + QStringLiteral("/walk");
    Write(root + QStringLiteral("/b.txt"), "b");
    Write(root + QStringLiteral("/a/x.txt"), "x");
    QDir().mkpath(root + QStringLiteral("/empty"));
    EXPECT_EQ(FolderWalk(root), QStringList({root, root + QStringLiteral("/a"), root + QStringLiteral("/a/x.txt"),
                                             root + QStringLiteral("/b.txt"), root + QStringLiteral("/empty")}));
    // An empty folder still lists itself, so a walk of an existing folder has one entry here, not
    // zero.
    EXPECT_EQ(FolderWalk(root + QStringLiteral("/empty")).size(), 1);
    // The walk above has five entries, indexes 0 to 4, so 5 is the first index past the end.
    run(QStringLiteral("x = Dir_GetFilePath(\"%1\", 5)").arg(root));
    EXPECT_EQ(RunState().ErrorCount, 1);  // outside the walk
}

TEST_F(FileBuiltins, TextsAndHandles)
{
    // The file has a bare line feed and no line end after "b"; the script must get CR LF after
    // both lines, the last one included.
    Write(dir.path() + QStringLiteral("/lines.txt"), "a\nb");
    const QString path = dir.path() + QStringLiteral("/h.txt");
    // The seek back to the start is needed because the write leaves the position at the end of the
    // file, where a read would find nothing. The read asks for 10 but only 4 are there, and it
    // returns those.
    run(QStringLiteral(R"(t = GetFileText("%1\lines.txt")
missing = GetFileText("%1\none.txt")
h = FileCreate("%2")
w = FileWriteLn(h, "αβ")
p = FileSeek(h, 0, 0)
r = FileRead(h, 10)
call FileClose(h)
bad = FileWriteLn("-1", "x")
e = FileExists("%2")
gone = FileOpen("%1\never.txt")
again = FileOpen("%2")
call FileClose(again)
names = GetFileNames("%1", "*.TXT"))")
            .arg(dir.path(), path));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var(QStringLiteral("t")), QStringLiteral("a\r\nb\r\n"));
    // A missing file reads as an empty text, and the error count of 0 above shows that it is not
    // an error.
    EXPECT_EQ(var(QStringLiteral("missing")), QString());
    // Two letters plus CR and LF make 4. In UTF-8 the same line would take 6 bytes, so the result
    // is not a UTF-8 byte count.
    EXPECT_EQ(var(QStringLiteral("w")), QStringLiteral("4"));
    EXPECT_EQ(var(QStringLiteral("r")), QStringLiteral("αβ\r\n"));
    // Writing to the handle "-1", the value a failed open gives, answers -1 and raises nothing, so
    // a script may test the result instead of guarding each call.
    EXPECT_EQ(var(QStringLiteral("bad")), QStringLiteral("-1"));
    EXPECT_EQ(var(QStringLiteral("e")), QStringLiteral("1"));
    // Opening finds only what is there: a missing file is -1 and is not made.
    EXPECT_EQ(var(QStringLiteral("gone")), QStringLiteral("-1"));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/never.txt")));
    EXPECT_NE(var(QStringLiteral("again")), QStringLiteral("-1"));
    // The variable still holds the handle's text after FileClose, but that text no longer leads to
    // a file.
    EXPECT_FALSE(storage_handles::Find<QFile>(var(QStringLiteral("h"))));
    // The script gets a handle to a list, not the names themselves. The names come without their
    // folder, in name order, and the upper-case mask finds the lower-case files.
    const auto names = storage_handles::Find<QStringList>(var(QStringLiteral("names")));
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, QStringList({QStringLiteral("h.txt"), QStringLiteral("lines.txt")}));
}

TEST_F(FileBuiltins, APageOfTheHtmlFolderAsItsLines)
{
    const QString resources = dir.path() + QStringLiteral("/res");
    // Pages are looked up in the HTML folder below this one, so it has to be set before the script
    // runs.
    server->ResourceFolder = resources;
    // The page mixes CR LF and LF and has no final line end; the result must still be three lines
    // without any line-end characters.
    Write(resources + QStringLiteral("/HTML/page.htm"), "<html>\r\n<p>αβ</p>\n</html>");
    Write(dir.path() + QStringLiteral("/secret.htm"), "secret");
    // Followed literally from res/HTML, the second name would lead to an HTML folder directly
    // under the temporary folder, where there is none. It must still give the same page as the
    // plain name.
    run(QStringLiteral(R"(lines = html_gettext("page.htm")
same = html_gettext("..\..\HTML\page.htm"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    for (const char* name : {"lines", "same"}) {
        const auto lines = storage_handles::Find<QStringList>(var(QString::fromLatin1(name)));
        ASSERT_TRUE(lines) << name;
        EXPECT_EQ(*lines, QStringList({"<html>", "<p>αβ</p>", "</html>"}));
    }
    // Only the HTML folder's pages: a name leading elsewhere finds nothing there.
    run(QStringLiteral(R"(x = html_gettext("..\secret.htm"))"));
    EXPECT_EQ(RunState().ErrorCount, 1);
}

TEST_F(FileBuiltins, FileNamesIntoADataset)
{
    Write(dir.path() + QStringLiteral("/p/one.jpg"), "1");
    Write(dir.path() + QStringLiteral("/p/two.jpg"), "2");
    // The test keeps its own shared pointer beside the handle, so it can read the rows the script
    // added.
    auto table = std::make_shared<TZFlatTable>();
    table->addFieldDef(QStringLiteral("FNAME"), db::FieldType::String, 40);
    table->open();
    const QString handle = storage_handles::Put(table);
    run(QStringLiteral("call CopyFileNamesToDataSet(\"%1/p\", \"*.jpg\", \"%2\", \"FNAME\")").arg(dir.path(), handle));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(table->recordCount(), 2);
    // The second row is two.jpg, so the rows follow the order of the names.
    table->last();
    EXPECT_EQ(table->field(0).asString(), QStringLiteral("two.jpg"));
    // "t" is not a handle at all, unlike the number passed above, and that is reported as an error
    // instead of being taken as no dataset.
    run(QStringLiteral("call CopyFileNamesToDataSet(\"%1/p\", \"*.jpg\", \"t\", \"FNAME\")").arg(dir.path()));
    EXPECT_EQ(RunState().ErrorCount, 1);  // the dataset is converted strictly
    storage_handles::Release(handle);
}

TEST_F(FileBuiltins, ShortcutsAppearAndDisappearUnderHome)
{
    QTemporaryDir home;
    // The old value is kept so that the last line of the test can put it back; the environment
    // belongs to the whole process and later tests read it too.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // These variables take precedence over the default folders under HOME. With them unset, the
    // menu entry goes to .local/share/applications in the temporary home.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    // The first argument chooses the place: "1" is the desktop and "2" the applications menu. "3"
    // is accepted without an error.
    run(QStringLiteral(R"(call PutShortcut("1", "/opt/zentra/zentra", "DEMO --flag 100%", "/opt/zentra", "Zentra Demo")
call PutShortcut("2", "/opt/zentra/zentra", "DEMO", "/opt/zentra", "Zentra Demo")
call PutShortcut("3", "/opt/zentra/zentra", "DEMO", "/opt/zentra", "Nowhere"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    const QString desktop = home.path() + QStringLiteral("/Desktop/Zentra Demo.desktop");
    const QString menu = home.path() + QStringLiteral("/.local/share/applications/Zentra Demo.desktop");
    ASSERT_TRUE(QFile::exists(desktop));
    ASSERT_TRUE(QFile::exists(menu));
    QFile file(desktop);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    // Each argument is quoted by itself. The percent sign is doubled because a single one starts a
    // field code in an Exec line, so "100%" is written as "100%%".
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"/opt/zentra/zentra\" \"DEMO\" \"--flag\" \"100%%\"\n")))
        << entry.toStdString();
    // The icon is derived from the program's path with ".ico" added; no argument of the command
    // names it.
    EXPECT_TRUE(entry.contains(QStringLiteral("Path=/opt/zentra\nIcon=/opt/zentra/zentra.ico\n")));
    // Many desktops start an entry on the desktop only when its file is executable.
    EXPECT_TRUE(QFileInfo(desktop).permissions() & QFileDevice::ExeOwner);
    run(QStringLiteral(R"(call DropShortcut("1", "Zentra Demo")
call DropShortcut("3", "Zentra Demo"))"));
    // Dropping place "1" removes the desktop file alone. The menu entry has the same name and must
    // survive both drops.
    EXPECT_FALSE(QFile::exists(desktop));
    EXPECT_TRUE(QFile::exists(menu));
    // The name becomes a file name, so one that climbs out of the target folder is refused with an
    // error.
    run(QStringLiteral(R"(call PutShortcut("1", "/bin/x", "", "/tmp", "../escape"))"));
    EXPECT_EQ(RunState().ErrorCount, 1);
    qputenv("HOME", oldHome);
}

TEST(DesktopEntries, ArgumentsAreQuotedAsTheFormatAsks)
{
    const QString entry = DesktopEntry(QStringLiteral("A"), QStringLiteral("/opt/my app/run"),
                                       QStringLiteral("\"two words\" $HOME `x` back\\slash"), QStringLiteral("/opt"));
    // The backslash before a dollar sign or backquote is itself doubled, since the value is
    // escaped once as a quoted argument and once more as a string of the entry file: $HOME becomes
    // \\$HOME. The quoted "two words" stays one argument.
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"/opt/my app/run\" \"two words\" \"\\\\$HOME\" \"\\\\`x\\\\`\" ")))
        << entry.toStdString();
}

TEST_F(FileBuiltins, RegistryKeysOfTheStore)
{
    // The store lies in the test's temporary folder, so the keys written here touch no other
    // store.
    app.Registry = RegistryStore(dir.filePath(QStringLiteral("registry")));
    // Deleting OTHER, which was never written, must not count as an error.
    run(QStringLiteral(R"(call WriteRegistry("Software\zentravel\NEWAPP", "PORT", "8091", "ignored")
call WriteRegistry("Software\zentravel\NEWAPP\Sub", "X", "1")
call DeleteFromRegistry("Software\zentravel\OTHER"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    // The key and the value name are read back in another case than they were written in, so
    // neither lookup may depend on case.
    EXPECT_EQ(RegistryKey(app.Registry, QStringLiteral("software\\ZENTRAVEL\\newapp"), false)
                  .ReadString(QStringLiteral("port")),
              QStringLiteral("8091"));
    run(QStringLiteral("call DeleteFromRegistry(\"Software\\zentravel\\NEWAPP\")"));
    // Deleting a key takes its subkeys with it, so Sub is gone although only its parent was named.
    EXPECT_FALSE(app.Registry.KeyExists(QStringLiteral("Software\\zentravel\\NEWAPP\\Sub")));
    EXPECT_FALSE(app.Registry.KeyExists(QStringLiteral("Software\\zentravel\\NEWAPP")));
}

// A run that serves a request from another computer changes no shortcut and no registry
// key: each built-in refuses, and what it names stays as it was; the application's own run
// of the same lines changes both.
TEST_F(FileBuiltins, ARunServingARequestChangesNoShortcutAndNoRegistryKey)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    app.Registry = RegistryStore(dir.filePath(QStringLiteral("registry")));
    // One shortcut exists beforehand and the other does not, so both a wrongful removal and a
    // wrongful creation would show.
    const QString kept = home.path() + QStringLiteral("/Desktop/Kept.desktop");
    const QString made = home.path() + QStringLiteral("/Desktop/Made.desktop");
    Write(kept, "[Desktop Entry]\n");
    RegistryKey(app.Registry, QStringLiteral("Software\\zentravel\\KEPT"), true).WriteString("A", "1");

    // Each line is paired with a check of its effect. Both loops use the same table: the check
    // must give false after the confined run and true after the application's own.
    const struct {
        const char* builtin;
        const char* line;
        std::function<bool()> changed;
    } cases[] = {
        {"PutShortcut", R"(call PutShortcut("1", "/opt/zentra/zentra", "DEMO", "/opt/zentra", "Made"))",
         [&] { return QFile::exists(made); }},
        {"DropShortcut", R"(call DropShortcut("1", "Kept"))", [&] { return !QFile::exists(kept); }},
        {"WriteRegistry", R"(call WriteRegistry("Software\zentravel\MADE", "A", "1"))",
         [&] { return app.Registry.KeyExists(QStringLiteral("Software\\zentravel\\MADE")); }},
        {"DeleteFromRegistry", R"(call DeleteFromRegistry("Software\zentravel\KEPT"))",
         [&] { return !app.Registry.KeyExists(QStringLiteral("Software\\zentravel\\KEPT")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        // A fresh state for each case makes sure that the error text read below was left by this
        // line and not by the one before.
        RunState() = ScriptRunState{};
        {
            // The confinement lasts as long as this object, so the inner block ends it before the
            // checks and before the second loop.
            ConfinedRunScope servingARequest;
            run(QString::fromLatin1(c.line));
        }
        EXPECT_TRUE(
            RunState().LastError.contains(QStringLiteral("%1 is not available").arg(QString::fromLatin1(c.builtin))))
            << RunState().LastError.toStdString();
        EXPECT_FALSE(c.changed());
    }
    // The same lines now succeed, which shows that the refusals above came from the confinement
    // and not from a mistake in a line.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + " of the application's own run");
        RunState() = ScriptRunState{};
        run(QString::fromLatin1(c.line));
        EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
        EXPECT_TRUE(c.changed());
    }
    qputenv("HOME", oldHome);
}

TEST(OsUtilities, ARecordsPictureTakesTheFirstFreeName)
{
    QTemporaryDir dir;
    Write(dir.filePath(QStringLiteral("PIC/new.jpg")), "n");
    Write(dir.filePath(QStringLiteral("ALLPIC/CUST-7.jpg")), "0");
    Write(dir.filePath(QStringLiteral("ALLPIC/CUST-7-1.jpg")), "1");
    // CUST-7.jpg and CUST-7-1.jpg are taken, so the first free name is CUST-7-2.jpg. The picture
    // is moved, not copied: its file in PIC is gone afterwards.
    EXPECT_EQ(AttachRecordPicture(dir.path(), QStringLiteral("new.jpg"), QStringLiteral("CUST"), QStringLiteral("7")),
              dir.filePath(QStringLiteral("ALLPIC/CUST-7-2.jpg")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("PIC/new.jpg"))));
    // A picture that is not there gives an empty path.
    EXPECT_EQ(AttachRecordPicture(dir.path(), QStringLiteral("gone.jpg"), QStringLiteral("CUST"), QStringLiteral("7")),
              QString());
}

TEST(OsUtilities, ProgramRunAndWaitedForWithItsExitCode)
{
    // The start value is one the program does not return, so the 7 below must have been stored by
    // the call.
    int code = -1;
    // The argument reaches the program as one argument: no shell splits or expands it.
    ASSERT_TRUE(RunProcessAndWait(QStringLiteral("/bin/sh"),
                                  {QStringLiteral("-c"), QStringLiteral("exit 7"), QStringLiteral("; exit 9")}, false,
                                  &code));
    EXPECT_EQ(code, 7);
    QTemporaryDir dir;
    // A shell would cut this name at the semicolon and write a second file; passed as one
    // argument, it is simply the odd name of one file.
    const QString marker = dir.filePath(QStringLiteral("x; echo hi > injected-by-a-shell"));
    ASSERT_TRUE(RunProcessAndWait(QStringLiteral("touch"), {marker}, false, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_FALSE(QFile::exists(QStringLiteral("injected-by-a-shell")));
    // A program that cannot be started gives false, which keeps it apart from one that ran and
    // ended with an error code.
    EXPECT_FALSE(RunProcessAndWait(dir.filePath(QStringLiteral("no-such-program")), {}, false, &code));
}

TEST(OsUtilities, RunFileStartsAProgramInItsFolderWithSplitParameters)
{
    QTemporaryDir dir;
    QFile program(dir.filePath(QStringLiteral("report.sh")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // Each argument on a line of its own, in the folder it was started in.
    program.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > args.tmp && mv args.tmp args.txt\n");
    // Closing writes out the buffered text, and Linux refuses to start a file that is still open
    // for writing.
    program.close();
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    // The text splits into three arguments: one, two words, and ;rm. The quotes group the words
    // and are dropped, and the semicolon has no meaning of its own.
    RunFile(dir.path(), QStringLiteral("report.sh"), QStringLiteral("one \"two words\" ;rm"));
    QFile written(dir.filePath(QStringLiteral("args.txt")));
    // The wait ends after 600 rounds of 50 ms, 30 seconds, at most. The script writes to args.tmp
    // and renames it, so once args.txt exists it is complete.
    for (int i = 0; i < 600 && !written.exists(); ++i)  // the program runs on its own
        QThread::msleep(50);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "one\ntwo words\n;rm\n");
    // An action that cannot be carried out on the file, like the missing file below, throws
    // instead of returning quietly.
    EXPECT_THROW(RunFile(dir.path(), QStringLiteral("report.sh"), {}, QStringLiteral("print")), EOSError);
    EXPECT_THROW(RunFile(dir.path(), QStringLiteral("missing.pdf")), EOSError);
}

TEST(OsUtilities, FreeNumberedNamesParentsAndMissingFiles)
{
    QTemporaryDir dir;
    // The folder part is put in front of the name as it is, so it must end with a slash.
    const QString prefix = dir.path() + u'/';
    EXPECT_EQ(FindFreeNumberedFileName(prefix, QStringLiteral("Screenshot"), QStringLiteral(".jpg")),
              prefix + QStringLiteral("Screenshot1.jpg"));
    // Opening creates an empty file, which is enough to take number 1; the next free name is then
    // Screenshot2.jpg.
    QFile(prefix + QStringLiteral("Screenshot1.jpg")).open(QIODevice::WriteOnly);
    EXPECT_EQ(FindFreeNumberedFileName(prefix, QStringLiteral("Screenshot"), QStringLiteral(".jpg")),
              prefix + QStringLiteral("Screenshot2.jpg"));
    // The folder "sub" was never made, so the parent comes from the path's text and not from the
    // disk.
    EXPECT_EQ(ParentDir(dir.path() + QStringLiteral("/sub")), dir.path());
    try {
        ShellOpenFile(dir.filePath(QStringLiteral("missing.pdf")));
        FAIL() << "opened a missing file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The specified file was not found."));
    }
    EXPECT_FALSE(GetOSNameVersion().isEmpty());
    QString address;
    // A machine without a network address may answer false, and then there is nothing to check; an
    // IPv4 address has three dots.
    if (GetLocalIP(address)) {
        EXPECT_EQ(address.count(u'.'), 3);
    }
}

}  // namespace
}  // namespace zentra::test
