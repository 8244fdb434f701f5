// The desktop built-ins without a display: dialogs answer as cancelled, timers are made,
// drawing reaches a canvas by its handle with strict numbers, the optical-mark built-ins
// say there is no reader, and DistillDirectory names what it needs.

#include "builtins/desktop_builtins.h"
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

TEST(DesktopBuiltins, DialogsWithoutADisplayAnswerAsCancelled)
{
    GeneralFixture f;
    EXPECT_EQ(f.eval(QStringLiteral("SelectDir(\"/data/start\")")), QStringLiteral("/data/start"));
    EXPECT_EQ(f.eval(QStringLiteral("SelectFile(\"/data\")")), QString());
    EXPECT_EQ(f.eval(QStringLiteral("GetCursorPosX()")), QStringLiteral("0"));
}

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
    auto* timer = dynamic_cast<TTimer*>(Application()->FindComponent(u"poll"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Interval(), 5000);
    EXPECT_TRUE(timer->Enabled());
    delete timer;
}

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
    auto p = f.compile(QStringLiteral("call Line(%1, 0, 20, 39, 20)\ncall Line(%1, 0, x, 39, 30)").arg(handle));
    p->ExecLine(nullptr);
    canvas.End();
    f.engine.objects().Unregister(&canvas);
    EXPECT_EQ(QColor(image.pixel(10, 20)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(10, 30)), QColor(Qt::white));
    EXPECT_TRUE(RunState().LastError.contains(QStringLiteral("Line, argument 3: '' is not a valid integer value")))
        << RunState().LastError.toStdString();
}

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
    EXPECT_EQ(DistillDirectory(in, QStringLiteral("*.doc"), out), QStringList{QDir(out).filePath("report.PDF")});
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("report.PDF"))));
}

}  // namespace
}  // namespace zentra
