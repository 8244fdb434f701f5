// The desktop built-ins without a display: dialogs answer as cancelled, timers are made,
// drawing reaches a canvas by its handle with strict numbers, the optical-mark built-ins
// say there is no reader, and DistillDirectory names what it needs.

#include "builtins/forms/desktop_builtins.h"
#include "general_fixture.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ext_controls.h"
#include "script/object_registry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::GeneralFixture;

// The two dialogs cancel differently: SelectDir returns the folder it was given to start from,
// while SelectFile returns an empty text and not its starting folder.
TEST(DesktopBuiltins, DialogsWithoutADisplayAnswerAsCancelled)
{
    GeneralFixture f;
    EXPECT_EQ(f.eval(QStringLiteral("SelectDir(\"/data/start\")")), QStringLiteral("/data/start"));
    EXPECT_EQ(f.eval(QStringLiteral("SelectFile(\"/data\")")), QString());
    EXPECT_EQ(f.eval(QStringLiteral("GetCursorPosX()")), QStringLiteral("0"));
}

// Item numbers from 0 to 100 are accepted and read as 0; 101 is the first one refused. The range
// check therefore works even with no reader, while opening a template is reported as an error.
TEST(DesktopBuiltins, OpticalMarksHaveNoReader)
{
    GeneralFixture f;
    EXPECT_EQ(f.eval(QStringLiteral("GetOmrItem(0)")), QStringLiteral("0"));
    EXPECT_EQ(f.eval(QStringLiteral("GetOmrItem(100)")), QStringLiteral("0"));
    EXPECT_EQ(f.failure(QStringLiteral("GetOmrItem(101)")), QStringLiteral("Range check error"));
    auto p = f.compile(QStringLiteral("call OpenOmrTemplate()"));
    p->ExecLine(nullptr);
    EXPECT_TRUE(RunState().LastError.contains(QStringLiteral("OpenOmrTemplate: optical mark reading has no reader")))
        << RunState().LastError.toStdString();
}

TEST(DesktopBuiltins, SetTimerMakesARunningTimerOfTheApplication)
{
    GeneralFixture f;
    f.compile(QStringLiteral("call SetTimer(\"poll\", 5)"))->ExecLine(nullptr);
    // The cast gives null both when no component is called poll and when one is of another type,
    // so the assertion has to come before the timer is used.
    auto* timer = dynamic_cast<TTimer*>(Application()->FindComponent(u"poll"));
    ASSERT_NE(timer, nullptr);
    // The script gives the interval in seconds and the timer keeps milliseconds: 5 becomes 5000.
    EXPECT_EQ(timer->Interval(), 5000);
    EXPECT_TRUE(timer->Enabled());
    // The timer was found on the application object, not on this test's fixture, so it is deleted
    // here to keep a running timer from staying behind for later tests.
    delete timer;
}

// A script names the canvas by the number the object registry gave it, so the class and then the
// object are registered before the script text is built around that handle.
TEST(DesktopBuiltins, DrawingOnACanvasByItsHandle)
{
    GeneralFixture f;
    auto cls = std::make_shared<ScriptClass>();
    cls->name = QStringLiteral("TCanvas");
    f.engine.objects().RegisterClass(cls);
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas;
    canvas.Begin(&image);
    const QString handle = QString::number(f.engine.objects().Register(&canvas, cls.get()));
    // The first line is horizontal at y = 20. The second passes x, which was never set, as
    // argument 3: the empty text is refused and not read as 0, so row 30 stays white while the
    // first line remains drawn.
    auto p = f.compile(QStringLiteral("call Line(%1, 0, 20, 39, 20)\ncall Line(%1, 0, x, 39, 30)").arg(handle));
    p->ExecLine(nullptr);
    canvas.End();
    // The fixture is declared before the canvas and so outlives it; without this the registry
    // would be left with a pointer to a destroyed object.
    f.engine.objects().Unregister(&canvas);
    EXPECT_EQ(QColor(image.pixel(10, 20)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(10, 30)), QColor(Qt::white));
    EXPECT_TRUE(RunState().LastError.contains(QStringLiteral("Line, argument 3: '' is not a valid integer value")))
        << RunState().LastError.toStdString();
}

// What is checked depends on the machine: where soffice is not on the path, the call must throw
// and name the package to install; otherwise a real conversion runs.
TEST(DesktopBuiltins, DistillDirectoryNamesWhatItNeeds)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("in"));
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    const QString in = dir.filePath(QStringLiteral("in")), out = dir.filePath(QStringLiteral("out"));
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        try {
            DistillDirectory(in, QStringLiteral("*.doc"), out);
            ADD_FAILURE() << "converted without LibreOffice";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("libreoffice-writer-nogui"))) << e.what();
        }
        return;
    }
    // With LibreOffice: a plain text saved as report.doc becomes report.PDF.
    QFile doc(QDir(in).filePath(QStringLiteral("report.doc")));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.write("Quarterly report\n");
    doc.close();
    // The result lists the full path of each file made, with the source's base name and the
    // extension PDF in capitals, which matters where file names are case sensitive.
    EXPECT_EQ(DistillDirectory(in, QStringLiteral("*.doc"), out), QStringList{QDir(out).filePath("report.PDF")});
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("report.PDF"))));
}

}  // namespace
}  // namespace zentra

#include "application/appl.h"
#include "builtins/builtin_ports.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"

namespace zentra {
namespace {

// Runs one line and returns the error it left. The old error is cleared first, so an empty result
// speaks for this line alone; the error count is not reset.
QString lastError(test::GeneralFixture& f, const QString& line, TZThread* session = nullptr)
{
    RunState().LastError.clear();
    f.compile(line)->ExecLine(session);
    return RunState().LastError;
}

// A form handle of 0, or a number that matches no form, is passed over silently, but a handle that
// is not a number is still an error. A missing form does not excuse a badly typed argument.
TEST(DesktopBuiltins, FormBuiltinsWithoutAFormDoNothing)
{
    test::GeneralFixture f;
    for (const char* line :
         {"call LoadFormFromIni(0, \"a.ini\")", "call SaveFormToIni(0, \"a.ini\")",
          "call SetPictBitmap(0, \"Shape1\", \"a.jpg\")", "call SetRefreshTimer(0, 5)", "call FillFromMask()"})
        EXPECT_EQ(lastError(f, QString::fromUtf8(line)), QString()) << line;
    EXPECT_TRUE(lastError(f, QStringLiteral("call LoadFormFromIni(\"x\", \"a.ini\")"))
                    .contains(QStringLiteral("LoadFormFromIni, argument 1: 'x' is not a valid integer value")));
    // An address no form lives at names nothing.
    EXPECT_EQ(lastError(f, QStringLiteral("call SetPictBitmap(12, \"Shape1\", \"a.jpg\")")), QString());
}

TEST(DesktopBuiltins, HelpDemoHelpAndAbout)
{
    TDAppl app;
    TZThread main;
    app.MainContext = &main;
    QStringList opened;
    QHash<QString, QString> params{{"OV_HELP_WEBSITE", "https://help.example.gr/app"}};
    BuiltinPorts& ports = app.State<BuiltinPorts>();
    // The ports are replaced by recorders, so nothing is really launched. Both lambdas capture by
    // reference: a parameter added to params later is seen by the next call, and each target lands
    // in opened.
    ports.OpenWithShell = [&opened](const QString& target) { opened << target; };
    ports.GetAppParam = [&params](TZThread&, const QString& name) { return params.value(name); };
    test::GeneralFixture f;
    // Without the help server parameter nothing opens.
    EXPECT_EQ(lastError(f, QStringLiteral("call ShowHelp(\"topic\")"), &main), QString());
    EXPECT_TRUE(opened.isEmpty());
    // This parameter only switches help on; the address that gets opened is the one in
    // OV_HELP_WEBSITE.
    params[QStringLiteral("OV_HELP_APPLICATIONSERVER")] = QStringLiteral("help.example.gr");
    // A call without a session is the caller's error, never answered on the main session.
    EXPECT_TRUE(lastError(f, QStringLiteral("call ShowHelp(\"topic\")")).contains(QLatin1String("needs a session")));
    EXPECT_TRUE(opened.isEmpty());
    f.compile(QStringLiteral("call ShowHelp(\"topic\")"))->ExecLine(&main);
    app.Settings.FlashHelpUrl = QStringLiteral("/opt/app/demo/help.html");
    // Unlike ShowHelp, this command runs without a session, since its target comes from the
    // application's settings.
    f.compile(QStringLiteral("call FlashDemoHelp()"))->ExecLine(nullptr);
    // The exact list also proves that the two earlier ShowHelp calls, one without the parameter
    // and one without a session, opened nothing.
    EXPECT_EQ(opened, QStringList({"https://help.example.gr/app", "/opt/app/demo/help.html"}));
    // The about box without a display shows nothing and answers at once.
    EXPECT_EQ(lastError(f, QStringLiteral("call zentravel()")), QString());
    // main is declared after app and so is destroyed first; clearing the pointer keeps app from
    // holding a dead session during its own destruction.
    app.MainContext = nullptr;
}

// A class of objects with a width, a visibility and a hint, as the form runtime's
// controls will publish them.
struct Box {
    qint64 width = 10;
    bool visible = true;
    QString hint;
};

TEST(DesktopBuiltins, GetInfoAndSetInfoByHandle)
{
    test::GeneralFixture f;
    auto cls = std::make_shared<ScriptClass>();
    cls->name = QStringLiteral("TBox");
    ScriptProperty width{QStringLiteral("Width"), PropKind::Integer, QStringLiteral("Integer")};
    // Accessors get the object as a bare pointer, so the cast is right only while objects
    // registered with this class are really of type Box.
    width.get = [](void* o) { return PropValue{static_cast<Box*>(o)->width}; };
    width.set = [](void* o, const PropValue& v) { static_cast<Box*>(o)->width = v.i; };
    // A Boolean is an enumeration whose value is the index into False and True, which is why
    // GetInfo answers 1 for a visible box and not the name.
    ScriptProperty visible{QStringLiteral("Visible"), PropKind::Enum, QStringLiteral("Boolean"), {"False", "True"}};
    visible.get = [](void* o) { return PropValue{static_cast<Box*>(o)->visible ? 1 : 0}; };
    visible.set = [](void* o, const PropValue& v) { static_cast<Box*>(o)->visible = v.i != 0; };
    cls->properties = {width, visible};
    f.engine.objects().RegisterClass(cls);
    Box box;
    const QString h = QString::number(f.engine.objects().Register(&box, cls.get()));
    EXPECT_EQ(f.eval(QStringLiteral("GetInfo(%1, \"Width\")").arg(h)), QStringLiteral("10"));
    EXPECT_EQ(f.eval(QStringLiteral("GetInfo(%1, \"Visible\")").arg(h)), QStringLiteral("1"));
    EXPECT_EQ(f.eval(QStringLiteral("GetInfo(%1, \"visible\")").arg(h)), QString());  // names compare exactly
    EXPECT_EQ(f.eval(QStringLiteral("GetInfo(0, \"Width\")")), QString());
    // The box starts visible and only the setter changes it, so ending up false means that "yes"
    // reached the setter as 0: the word is not read as true.
    f.compile(QStringLiteral("call SetInfo(%1, \"Width\", 42)\ncall SetInfo(%1, \"Visible\", \"yes\")").arg(h))
        ->ExecLine(nullptr);
    EXPECT_EQ(box.width, 42);
    EXPECT_FALSE(box.visible);
    // The property's kind decides how the value is checked: Width is an integer, so "wide" is
    // refused, and the message counts the handle as argument 1 and the value as argument 3.
    EXPECT_TRUE(lastError(f, QStringLiteral("call SetInfo(%1, \"Width\", \"wide\")").arg(h))
                    .contains(QStringLiteral("SetInfo, argument 3: 'wide' is not a valid integer value")));
    f.engine.objects().Unregister(&box);
}

// The application's values come from several places: the folder from the session's server, the
// user from the session, the menu through a port and UseAnalLog from the script host's settings.
// The class registered here lists no properties, so none of them comes from a getter as the box's
// width does.
TEST(DesktopBuiltins, GetInfoOfTheApplicationObject)
{
    TDAppl app;
    TZServer server(QStringLiteral("DEMO"));
    server.ResourceFolder = QStringLiteral("/srv/app/RESOURCES");
    TZThread main;
    main.Application = &server;
    main.UserName = QStringLiteral("maria");
    app.State<BuiltinPorts>().UserMenuFileName = [] { return QStringLiteral("SALES.MN"); };
    test::GeneralFixture f;
    f.host.setSetting(QStringLiteral("UseAnalLog"), 2);
    auto cls = std::make_shared<ScriptClass>();
    cls->name = QStringLiteral("TDAppl");
    f.engine.objects().RegisterClass(cls);
    f.engine.objects().SetApplication(&app, cls.get());
    const QString h = QString::number(f.engine.objects().Register(&app, cls.get()));
    for (const auto& [property, value] :
         std::initializer_list<std::pair<const char*, const char*>>{{"Resource", "/srv/app/RESOURCES"},
                                                                    {"UserName", "maria"},
                                                                    {"Menu", "SALES.MN"},
                                                                    {"UseAnalLog", "2"},
                                                                    {"useanallog", ""},
                                                                    {"Width", ""}}) {
        // The folder and the user are the calling session's.
        auto procedure = f.compile(QStringLiteral("info = GetInfo(%1, \"%2\")").arg(h, QString::fromUtf8(property)));
        procedure->ExecLine(&main);
        EXPECT_EQ(f.var(*procedure, QStringLiteral("info")), QString::fromUtf8(value)) << property;
    }
    f.engine.objects().Unregister(&app);
}

}  // namespace
}  // namespace zentra
