// The camera window worked by mouse, offscreen, on a simulated camera, with the pictures
// entered as documents through the real document store of a server over 127.0.0.1: a
// series of three items — a status code from two rows of buttons takes the first picture,
// the second is skipped, "back" returns to it and a picture is taken, then the third —
// ends with "1"; the exit button gives "0"; a camera that goes away mid-series ends it with
// a message and keeps the pictures taken; a capture mode other than the two is refused.
// The settings files keep the device and its settings.

#include "devices/camera_builtins.h"
#include "devices/camera_window.h"
#include "devices/simulated_camera.h"
#include "documents/document_client.h"
#include "platform/base/ini_file.h"
#include "tests/documents/documents_fixture.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace zentra::devices {
namespace {

class Camera : public test::DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        if (HasFatalFailure())
            return;
        serverExecute("INSERT INTO OV_DOC_TYPE (OV_DOC_TYPE, TDESCR, CATALOG_DEF) VALUES (5, 'ΕΙΚΟΝΕΣ ΕΜΒΡΥΩΝ', "
                      "'[ORVODOCUMENTSDIR]\\Pictures')");
        serverExecute("CREATE TABLE e_TRY_YPER (TRY_YPER INTEGER PRIMARY KEY, EDAY INTEGER, TRY INTEGER, D1 TEXT, "
                      "NUM1 TEXT, D2 TEXT, NUM2 TEXT, D3 TEXT, NUM3 TEXT, COLOR1 TEXT, COLOR2 TEXT, COLOR3 TEXT)");
        serverExecute("CREATE TABLE e_TRY_EMBR_STATUS (EDAY INTEGER, LINE1 TEXT, LINE2 TEXT, LINE3 TEXT)");
        serverExecute("INSERT INTO e_TRY_YPER (TRY_YPER, EDAY, TRY) VALUES (41, 3, 7)");
        serverExecute("INSERT INTO e_TRY_EMBR_STATUS (EDAY, LINE1, LINE2) VALUES (3, 'A,B,C', 'x,y')");
        clientApplication->ResourceFolder = dir.filePath("client");
        client.UserName = "Maria";

        wiring.provider = [this] { return camera; };
        wiring.host = [this](TZThread*) {
            CameraWindowHost host;
            host.series.session = db;
            host.series.resourcesFolder = dir.filePath("client");
            host.series.callingRecord = [](const QString&, const QString&) {
                return CameraSeriesHost::CallingRecord{QStringLiteral("3"), 2};
            };
            host.series.storeDocument = [this](const QString& table, const QString& key, const QString& file,
                                               const QString& description, const QString& type) {
                return InsertDocumentToServer(table, key, file, description, QString(), type, client);
            };
            host.showMessage = [this](const QString& text) { shown << text; };
            return host;
        };
        wiring.setupCamera = [this](const QString& form, TZThread*) { setups << form; };
        wiring.opened = [this](CameraWindow& window) {
            QTimer::singleShot(0, &window, [this, &window] {
                try {
                    steps(window);
                } catch (const Exception& fault) {
                    ADD_FAILURE() << fault.message().toStdString();
                }
                // A step that left the window open closes it as its person would.
                if (window.isVisible())
                    window.reject();
            });
        };
    }

    QString open(const QStringList& args) { return OpenCameraForm(wiring, args, &client); }

    static void click(QWidget* widget)
    {
        ASSERT_TRUE(widget && widget->isVisible()) << (widget ? widget->objectName().toStdString() : "none");
        // A check box takes clicks on its box and text, at its left.
        const bool box = qobject_cast<QCheckBox*>(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, box ? QPoint(8, widget->height() / 2) : QPoint());
    }

    std::shared_ptr<SimulatedCamera> camera = std::make_shared<SimulatedCamera>();
    CameraWiring wiring;
    std::function<void(CameraWindow&)> steps;
    QStringList shown, setups;
    QStringList captions;  // the item caption before each step
};

TEST_F(Camera, ASeriesOfThreeWithASkipAndABackEndsWithOne)
{
    steps = [this](CameraWindow& w) {
        captions << w.Panel().ItemCaption()->text();
        // Row 1 shows A B C, row 2 x y: the last row's click takes the picture.
        EXPECT_TRUE(w.Panel().StatusButton(1, 3)->isVisible());
        EXPECT_FALSE(w.Panel().StatusButton(1, 4)->isVisible());
        EXPECT_FALSE(w.Panel().StatusButton(3, 1)->isVisible());
        click(w.Panel().StatusButton(1, 1));
        click(w.Panel().StatusButton(1, 2));  // a row-1 click starts the code anew
        EXPECT_EQ(w.Panel().StatusCode()->text(), QStringLiteral("B"));
        EXPECT_EQ(w.Panel().StatusButton(2, 2)->text(), QStringLiteral("y"));
        EXPECT_TRUE(w.grab().save(test::outputFolder() + "/camera_window_status_code.png"));
        click(w.Panel().StatusButton(2, 2));
        captions << w.Panel().ItemCaption()->text();
        click(w.Panel().Skip());
        click(w.Panel().TakeButton());  // item 2 skipped: its code only
        click(w.Panel().BackButton());
        captions << w.Panel().ItemCaption()->text();
        click(w.Panel().Skip());
        click(w.Panel().TakeButton());
        captions << w.Panel().ItemCaption()->text();
        EXPECT_TRUE(w.grab().save(test::outputFolder() + "/camera_window_third_item.png"));
        click(w.Panel().TakeButton());
    };
    EXPECT_EQ(open({"allembryos", "17", "7", "JPG", "3", "Series 7"}), QStringLiteral("1"));
    EXPECT_EQ(shown, QStringList());
    EXPECT_EQ(setups, QStringList{"17"});
    EXPECT_EQ(captions,
              (QStringList{"Ημερα 3, Εμβρυο 1", "Ημερα 3, Εμβρυο 2", "Ημερα 3, Εμβρυο 2", "Ημερα 3, Εμβρυο 3"}));

    const QString docs = rowsOf("SELECT OV_DOC FROM OV_DOC ORDER BY OV_DOC");
    const QStringList keys = docs.split(' ');
    ASSERT_EQ(keys.size(), 3) << rowsOf("SELECT OV_DOC, DESCR, FILE_NAME FROM OV_DOC").toStdString();
    EXPECT_EQ(rowsOf("SELECT D1, NUM1, D2, NUM2, D3, NUM3 FROM e_TRY_YPER"),
              keys[0] + ";pic7_3_11.jpg:By:" + keys[1] + ";pic7_3_21.jpg::" + keys[2] + ";pic7_3_31.jpg:");
    EXPECT_EQ(rowsOf("SELECT DISTINCT REL_TABLE_NAME, REL_REC_ID FROM OV_DOC_REL"), "e_TRY_YPER:41");
    EXPECT_EQ(rowsOf("SELECT DESCR FROM OV_DOC ORDER BY OV_DOC"),
              "Ημερα 3, Εμβρυο 1 Ημερα 3, Εμβρυο 2 Ημερα 3, Εμβρυο 3");
    // Scaled to 80 percent of the camera's 640 x 480, as JPEG.
    QImageReader picture(dir.filePath("client/TEMP/pic7_3_11.jpg"));
    EXPECT_EQ(picture.format(), "jpeg");
    EXPECT_EQ(picture.size(), QSize(512, 384));
}

// The script's pair goes with each item: what the person chose, then empty for the next
// item; a skipped item keeps its choice without a picture. Each picture also stays in
// "My Edits" under its document's number.
TEST_F(Camera, APairSetUpByTheScriptWritesItsChoiceWithEachItem)
{
    wiring.setupCamera = [](const QString&, TZThread*) {
        ASSERT_TRUE(CameraWindow::Current());
        CameraWindow::Current()->Panel().SetProp(1, "COLOR", {"red", "green"});
    };
    const auto choose = [](QComboBox* list, const QString& text) {
        ASSERT_TRUE(list->isVisible());
        QTest::mouseClick(list->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(list->lineEdit(), text);
    };
    steps = [&](CameraWindow& w) {
        CameraPanel& p = w.Panel();
        EXPECT_EQ(p.PropLabel(1)->text(), QStringLiteral("COLOR"));
        EXPECT_FALSE(p.PropList(2)->isVisible());
        choose(p.PropList(1), "red");
        EXPECT_TRUE(w.grab().save(test::outputFolder() + "/camera_window_pair.png"));
        click(p.TakeButton());
        EXPECT_EQ(p.PropList(1)->currentText(), QString());  // the next item starts empty
        choose(p.PropList(1), "green");
        click(p.Skip());
        click(p.TakeButton());
        click(p.Skip());
        click(p.TakeButton());
    };
    EXPECT_EQ(open({"allembryos", "17", "7", "JPG", "3", "Series 7"}), QStringLiteral("1"));
    EXPECT_EQ(shown, QStringList());
    EXPECT_EQ(rowsOf("SELECT COLOR1, COLOR2, COLOR3, D2 FROM e_TRY_YPER"), "red:green::");
    const QStringList docs = rowsOf("SELECT OV_DOC FROM OV_DOC ORDER BY OV_DOC").split(' ');
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(QDir(dir.filePath("client/My Edits")).entryList(QDir::Files, QDir::Name),
              (QStringList{docs[0] + "_pic7_3_11.jpg", docs[1] + "_pic7_3_31.jpg"}));
    EXPECT_FALSE(CameraWindow::Current());
}

TEST_F(Camera, APairWhoseCaptionIsNoColumnNameLeavesTheItemAsItWas)
{
    wiring.setupCamera = [](const QString&, TZThread*) {
        CameraWindow::Current()->Panel().SetProp(1, "COLOR; DROP", {"red"});
    };
    steps = [this](CameraWindow& w) {
        click(w.Panel().TakeButton());
        EXPECT_EQ(w.Panel().ItemCaption()->text(), QStringLiteral("Ημερα 3, Εμβρυο 1"));
    };
    EXPECT_EQ(open({"allembryos", "17", "7", "JPG", "3", "Series 7"}), QStringLiteral("0"));
    EXPECT_EQ(shown, QStringList{"\"COLOR; DROP1\" is no column name"});
    EXPECT_EQ(rowsOf("SELECT NUM1 FROM e_TRY_YPER"), "");
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_DOC"), "0");
}

TEST_F(Camera, TheExitButtonGivesZeroAndTheDeviceChoiceIsKept)
{
    steps = [this](CameraWindow& w) {
        EXPECT_FALSE(w.Panel().BackButton()->isVisible());  // one item: nothing to go back to
        EXPECT_EQ(w.Panel().ItemCaption()->text(), QStringLiteral("Ημερα 3, Εμβρυο 1"));
        click(w.Panel().ExitButton());
    };
    EXPECT_EQ(open({"oneembryo", "17", "41", "JPG", "One item", "2"}), QStringLiteral("0"));
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_DOC"), "0");
    EXPECT_EQ(ReadIniValue(CameraPanel::CamerasIni(dir.filePath("client")), "OPTIONS", "CAMERAID"), "0");

    // One picture of a single item finishes it, under the record the script named.
    steps = [this](CameraWindow& w) { click(w.Panel().TakeButton()); };
    EXPECT_EQ(open({"oneembryo", "17", "41", "BMP", "One item", "2"}), QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(dir.filePath("client/TEMP/pic41_3_11.bmp")));
    EXPECT_EQ(rowsOf("SELECT NUM1 FROM e_TRY_YPER WHERE D1 LIKE '%;pic41_3_11.bmp'"), "");
}

TEST_F(Camera, ACameraThatGoesAwayEndsTheSeriesAndKeepsItsPictures)
{
    steps = [this](CameraWindow& w) {
        click(w.Panel().TakeButton());
        camera->Present = false;
        click(w.Panel().TakeButton());
    };
    EXPECT_EQ(open({"allembryos", "17", "7", "JPG", "3", "Series 7"}), QStringLiteral("0"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("The camera \"Simulated camera\" is not connected. The series ends; the 1 "
                                       "pictures taken are kept."));
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_DOC"), "1");
    EXPECT_TRUE(rowsOf("SELECT D1 FROM e_TRY_YPER").endsWith(";pic7_3_11.jpg"));
    EXPECT_EQ(rowsOf("SELECT D2 FROM e_TRY_YPER"), "");
}

TEST_F(Camera, AModeOtherThanTheTwoIsRefusedBeforeAnyWindow)
{
    bool opened = false;
    steps = [&](CameraWindow&) { opened = true; };
    try {
        open({"someembryos", "17", "7", "JPG", "3", "Series 7"});
        ADD_FAILURE() << "a third mode opened the window";
    } catch (const Exception& fault) {
        EXPECT_EQ(fault.message(),
                  QStringLiteral("The camera takes pictures in the modes \"oneembryo\" and \"allembryos\", not "
                                 "\"someembryos\""));
    }
    EXPECT_FALSE(opened);
    EXPECT_THROW(open({"allembryos", "17", "7", "JPG", "three", "Series 7"}), Exception);
}

TEST_F(Camera, DeviceSettingsAreSavedPerDeviceAndReadAtTheNextOpening)
{
    steps = [this](CameraWindow& w) {
        auto* scale = w.findChild<QLineEdit*>("Edit2");
        ASSERT_TRUE(scale);
        scale->setText("50");
        w.findChild<QPushButton*>("Button3")->click();
        // No tuner on this camera.
        EXPECT_EQ(w.Panel().Signal()->text(), QStringLiteral("No Signal"));
        click(w.Panel().TakeButton());
    };
    EXPECT_EQ(open({"oneembryo", "17", "41", "JPG", "One item", "2"}), QStringLiteral("1"));
    const QString ini = CameraPanel::DeviceIni(dir.filePath("client"), "Simulated camera");
    EXPECT_EQ(ReadIniValue(ini, "OPTIONS", "CAMERA6"), "50");
    // Without a settings file the picture shows at full size.
    EXPECT_EQ(ReadIniValue(ini, "OPTIONS", "CAMERA5"), "100");
    EXPECT_EQ(QImageReader(dir.filePath("client/TEMP/pic41_3_11.jpg")).size(), QSize(320, 240));

    steps = [this](CameraWindow& w) { EXPECT_EQ(w.findChild<QLineEdit*>("Edit2")->text(), "50"); };
    open({"oneembryo", "17", "41", "JPG", "One item", "2"});
}

}  // namespace
}  // namespace zentra::devices
