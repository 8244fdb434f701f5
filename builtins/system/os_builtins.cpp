/*
 * Connects scripts and the program to the desktop, to other processes and to the record pictures
 * on disk. RunFile starts an executable itself and hands any other file to ShellOpenFile, where
 * the ShowRecImage, ShellExecute and ExecuteExternal commands end as well. A failed open or start
 * there leaves as EOSError, and each command settles whether to log it, trace it or let it reach
 * the script. Script names are turned into real paths before anything is opened.
 */
#include "builtins/system/os_builtins.h"

#include "core/context/local_ip.h"

#include "builtins/office/office_servers.h"
#include "builtins/system/file_builtins.h"
#include "builtins/system/ini_files.h"
#include "core/context/local_ip.h"
#include "core/users/user_interaction.h"
#include "office/document_names.h"
#include "office/office_error.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>

namespace zentra {

void ShellOpenFile(const QString& file, const QString& parameters, const QString& folder)
{
    Q_UNUSED(parameters);
    Q_UNUSED(folder);
    const QFileInfo info(file);
    // The text depends on how much of the path exists: with the folder present only the file is
    // missing, otherwise the path itself is reported.
    if (!info.exists())
        throw EOSError(info.absoluteDir().exists() ? QStringLiteral("The specified file was not found.")
                                                   : QStringLiteral("The specified path was not found."));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        throw EOSError(QStringLiteral("There is no application associated with the given filename extension."));
}

void RunFile(const QString& folder, const QString& file, const QString& parameters, const QString& operation)
{
    if (!operation.isEmpty() && operation.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        throw EOSError(QStringLiteral("The desktop has no operation \"%1\".").arg(operation));
    // An absolute file name wins over the folder, because filePath returns it unchanged.
    const QFileInfo info(QDir(folder).filePath(file));
    // Directories usually carry the execute permission too, so isFile keeps a folder from being
    // started as a program; it goes to the desktop instead.
    if (info.isFile() && info.isExecutable()) {
        // Quotes group words here: -o "two words" arrives as the two arguments -o and two words.
        // Without a folder the program starts in its own directory, not in the caller's current
        // one.
        if (!QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters),
                                     folder.isEmpty() ? info.absolutePath() : folder))
            throw EOSError(QStringLiteral("%1 could not be started.").arg(info.fileName()));
        return;
    }
    ShellOpenFile(info.filePath(), parameters, folder);
}

bool RunProcessAndWait(const QString& program, const QStringList& arguments, bool show, int* exitCode)
{
    Q_UNUSED(show);  // a program's own windows show as it decides
    QProcess process;
    // The child writes straight to this program's output and error streams, so its text is not
    // collected in memory during a long run.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // On this return exitCode is left untouched, so callers must look at the result before reading
    // it.
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);
    // A program that crashed has no meaningful exit code and is reported as -1, while the function
    // still returns true because it did start.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return true;
}

bool GetLocalIP(QString& address)
{
    // The address the application object knows this computer by; the loopback only when
    // the computer has no other.
    address = LocalIPText();
    if (address.isEmpty())
        address = QStringLiteral("127.0.0.1");
    // The loopback fallback means there is an answer in every case, so the result is true even on
    // a computer without a network.
    return true;
}

QString GetOSNameVersion()
{
    const QString name = QSysInfo::prettyProductName();
    return name.isEmpty() ? QStringLiteral("?") : name + u' ' + QSysInfo::kernelVersion();
}

QString ParentDir(const QString& folder)
{
    // Works on the text of the path, so the folder need not exist: /data/shop gives /data.
    return QDir::cleanPath(QDir(ResolvePath(folder)).absoluteFilePath(QStringLiteral("..")));
}

QString FindFreeNumberedFileName(const QString& prefix, const QString& middle, const QString& suffix)
{
    // With prefix scan, middle _ and suffix .pdf, an existing scan_1.pdf leads to scan_2.pdf. The
    // existence test uses the resolved path but the name is returned unresolved, so the caller
    // must resolve it again. Nothing is created, so a second call before the file is written gives
    // the same name.
    for (int n = 1; n <= 1000; ++n) {
        const QString name = prefix + middle + QString::number(n) + suffix;
        if (!QFileInfo::exists(ResolvePath(name)))
            return name;
    }
    return {};
}

bool SaveScreenshotJpeg(const QString& file)
{
    // Widgets exist only under a QApplication; a console or plain QGuiApplication run has no
    // windows to draw.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    std::vector<QImage> shots;
    int width = 0, height = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // grab has the widget paint itself, so a window partly covered by another still comes out
        // whole.
        shots.push_back(window->grab().toImage());
        width += shots.back().width();
        height = std::max(height, shots.back().height());
    }
    if (shots.empty())
        return false;
    // Widths add up and the tallest window sets the height: 800x600 and 400x700 give 1200x700,
    // with the second drawn at x = 800 and white left under the first.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    int x = 0;
    for (const QImage& shot : shots) {
        painter.drawImage(x, 0, shot);
        x += shot.width();
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    return picture.save(file, "JPG", 100);
}

QString AttachRecordPicture(const QString& resources, const QString& chosen, const QString& table, const QString& key)
{
    // Only the file name of the choice counts; the picture itself is looked for in PIC, so one
    // picked from another folder is attached only if PIC holds a file of that name.
    const QString name = QFileInfo(chosen).fileName();
    const QString pending = ResolvePath(JoinPath(resources, QStringLiteral("PIC")));
    const QString attached = ResolvePath(JoinPath(resources, QStringLiteral("ALLPIC")));
    if (name.isEmpty() || !QFileInfo(pending + u'/' + name).isFile())
        return {};
    QDir().mkpath(attached);
    // QFile::copy refuses to overwrite, so a file of the same name must go first.
    QFile::remove(attached + u'/' + name);
    if (!QFile::copy(pending + u'/' + name, attached + u'/' + name))
        return {};
    // The pending picture is removed only after the copy succeeded, so a failed copy leaves it in
    // PIC to be chosen again.
    QFile::remove(pending + u'/' + name);
    const QString suffix = QFileInfo(name).suffix();
    const QString stem = attached + u'/' + table + u'-' + key;
    // For photo.jpg, table CUST and key 17 the first try is CUST-17.jpg, then CUST-17-1.jpg up to
    // CUST-17-4.jpg. If the rename fails, the picture stays in ALLPIC under its own name and that
    // path is returned.
    for (int n = 0; n <= 4; ++n) {
        const QString target = stem + (n == 0 ? QString() : QStringLiteral("-%1").arg(n)) + u'.' + suffix;
        if (!QFileInfo::exists(target))
            return QFile::rename(attached + u'/' + name, target) ? target : attached + u'/' + name;
    }
    return attached + u'/' + name;
}

void RegisterOsBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    // The user picks a picture in the resources' "PIC" folder; it becomes the record's.
    c.add(QStringLiteral("SelectRecImage"), Takes(Text, Text, Text), [](CommandCall& call) {
        const QString resources = ResourcesOf(call.engine, call.session);
        FileQuestion question;
        question.InitialDir = ResolvePath(JoinPath(resources, QStringLiteral("PIC")));
        const std::optional<QString> chosen = UserAtScreen().ChooseFile(question);
        // A cancelled dialog gives no value, and then nothing is moved.
        if (chosen && !chosen->isEmpty())
            AttachRecordPicture(resources, *chosen, call.args.at(1), call.args.at(2));
    });
    // Opens every picture of the record: table + "-" + key + ".*" (not the further ones
    // named "-1." to "-4.").
    c.add(QStringLiteral("ShowRecImage"), Takes(Text, Text, Text), [](CommandCall& call) {
        const QString folder = ScriptFilePath(call.args.at(0), call.session, QStringLiteral("ShowRecImage"));
        const QString stem = call.args.at(1) + u'-' + call.args.at(2);
        for (const QString& name : MatchingNames(folder, stem + QStringLiteral(".*"))) {
            // Caught for each picture, so one that cannot be opened is logged and the rest still
            // open.
            try {
                ShellOpenFile(folder + u'/' + name);
            } catch (const Exception& error) {
                call.engine.host().LogException(error.message());
            }
        }
    });
    // The desktop knows one verb, "open"; failures are not reported.
    c.add(QStringLiteral("ShellExecute"), Takes(Text, Text), [](CommandCall& call) {
        // Resolved outside the try block, so a name refused in a confined run still raises a
        // script error instead of ending as a trace line.
        const QString file = ScriptFilePath(call.args.at(1), call.session, QStringLiteral("ShellExecute"));
        try {
            if (call.args.at(0).compare(QLatin1String("open"), Qt::CaseInsensitive) == 0 || call.args.at(0).isEmpty())
                ShellOpenFile(file);
            else
                call.engine.Trace(QStringLiteral("ShellExecute: the desktop has no verb \"%1\"").arg(call.args.at(0)));
        } catch (const Exception& error) {
            call.engine.Trace(QStringLiteral("ShellExecute: ") + error.message());
        }
    });
    c.add(QStringLiteral("ExecuteExternal"), Takes(Text), [](CommandCall& call) {
        QString path;
        try {
            path =
                office::ConfinedPath(ResourcesOf(call.engine, call.session) + QStringLiteral("/HTML"), call.args.at(0));
        } catch (const office::EOfficeError& error) {
            // Rethrown as a script error naming the cause. The open below is not caught, so unlike
            // ShellExecute a missing file reaches the script.
            throw EScriptError(error.message());
        }
        ShellOpenFile(path);
    });
    c.add(QStringLiteral("SaveToClipboard"), Takes(Text), [](CommandCall& call) {
        // Without a GUI the command does nothing and raises nothing, so scripts that also run
        // unattended need no test of their own.
        if (call.engine.host().IsGuiMode() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::clipboard()->setText(call.args.at(0));
    });
}

}  // namespace zentra
