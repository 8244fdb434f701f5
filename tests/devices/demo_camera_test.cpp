// The demo's "Devices → Product pictures" worked by mouse on the real widgets, in process
// and offscreen, on the simulated camera: three pictures of product P-100 — the first
// taken by its status buttons, the second skipped, "back" to it and taken, then the third
// — become documents of its picture series, named by product, day and item, and the
// window ends. Pictures of the window are kept in the test output folder.

#include "application/appl.h"
#include "devices/camera_window.h"
#include "platform/ui/application.h"
#include "platform/ui/menus.h"
#include "shell/main_form.h"
#include "tests/support/demo_client.h"
#include "tests/support/shown_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentra {
namespace {

void click(QWidget* widget)
{
    ASSERT_TRUE(widget && widget->isVisible()) << (widget ? widget->objectName().toStdString() : "none");
    // A check box takes clicks on its box and text, at its left.
    const bool box = qobject_cast<QCheckBox*>(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, box ? QPoint(8, widget->height() / 2) : QPoint());
}

TMenuItem* itemNamed(TMenuItem* parent, const QString& caption)
{
    for (int i = 0; parent && i < parent->Count(); ++i) {
        if (parent->Items(i)->Caption() == caption)
            return parent->Items(i);
        if (TMenuItem* found = itemNamed(parent->Items(i), caption))
            return found;
    }
    return nullptr;
}

TEST(DemoCamera, ThreePicturesOfAProductWithASkipAndABackBecomeItsSeriesDocuments)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Camera-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    auto person = std::make_shared<test::MessageKeeper>();
    QStringList captions;
    bool worked = false;

    ui::SetInteractive(true);
    const std::shared_ptr<void> restore(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        // The window is modal: the person works it from the message loop it runs, once it
        // shows.
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            devices::CameraWindow* w = test::ShownWindow<devices::CameraWindow>();
            if (!w) {
                if (waited.elapsed() > 20000)
                    poll.stop();
                return;
            }
            poll.stop();
            captions << w->Panel().ItemCaption()->text();
            click(w->Panel().StatusButton(1, 1));  // "OK"
            click(w->Panel().StatusButton(2, 1));  // "Front", the last row: the picture
            EXPECT_TRUE(w->grab().save(test::outputFolder() + "/demo_camera_first_picture.png"));
            captions << w->Panel().ItemCaption()->text();
            click(w->Panel().Skip());
            click(w->Panel().TakeButton());
            click(w->Panel().BackButton());
            click(w->Panel().Skip());
            captions << w->Panel().ItemCaption()->text();
            click(w->Panel().TakeButton());
            click(w->Panel().TakeButton());
            worked = true;
            EXPECT_FALSE(w->isVisible()) << "the series did not finish";
            if (w->isVisible())
                w->reject();
        });
        poll.start();
        // What the window tells its person is kept, not shown in a box nobody answers.
        appl.Services.ShowUserMessage = [&](const QString& key, const QString& text) {
            person->shown << key + u':' + text;
        };
        auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        TMenuItem* item = window ? itemNamed(window->Menu()->Items(), QStringLiteral("Product pictures")) : nullptr;
        EXPECT_TRUE(item) << "no menu entry \"Product pictures\"";
        if (item)
            item->Click();
        // A menu command may run from the message loop rather than inside the click.
        while (!worked && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return 0;
    });
    EXPECT_TRUE(worked);
    EXPECT_EQ(captions, (QStringList{"Ημερα 0, Εμβρυο 1", "Ημερα 0, Εμβρυο 2", "Ημερα 0, Εμβρυο 2"}));
    EXPECT_EQ(person->shown.join(u'\n').toStdString(), "");
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM OV_DOC"), "3");
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM OV_DOC_REL WHERE REL_TABLE_NAME = "
                                                "'e_TRY_YPER' AND REL_REC_ID = 1"),
              "3");
    const QString d2 = test::DemoDatabaseValue(database, "SELECT D2 FROM e_TRY_YPER WHERE TRY_YPER = 1");
    EXPECT_TRUE(d2.endsWith(";pic1_0_21.jpg")) << d2.toStdString();
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT NUM1 FROM e_TRY_YPER WHERE TRY_YPER = 1"), "OKFront");
    const QString key = d2.section(u';', 0, 0);
    EXPECT_TRUE(QFile::exists(demo.root.filePath("demo/DOCUMENTS/OrvoDocuments/DOC" + key + "/pic1_0_21.jpg")));
}

}  // namespace
}  // namespace zentra
