// The camera element of forms, offscreen: record 10025 read (a tag it does not know
// skipped) and written back, its inspector rows; then placed on a form opened to edit a
// picture series row it shows the simulated camera's picture, takes the item's picture by
// mouse into the row and closes its form with saving. A form opened to browse shows the
// element idle: no device, no series.

#include "app/form_ports_wiring.h"
#include "builtins/forms/form_command_families.h"
#include "controls/register_controls.h"
#include "devices/camera_frame.h"
#include "devices/simulated_camera.h"
#include "forms/dform.h"
#include "forms/form_builder.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"
#include "script/engine.h"
#include "script/host.h"
#include "storage/query/zquery_client.h"
#include "storage/resources/res_stream.h"
#include "tests/controls/record_bytes.h"
#include "tests/forms/sqlite_app_fixture.h"
#include "tests/support/demo_session.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zentra::devices {
namespace {

// The unknown tag 7 sits between two known ones, so the test fails if skipping it loses the place
// in the stream and the byte of tag 5 is misread.
TEST(CameraRecord, ReadsItsPlaceSkipsTagsItDoesNotKnowAndWritesItBack)
{
    TForm owner(nullptr);
    auto* frame = new TCameraFrame(&owner);
    TRes res(
        test::RecordBytes(10025).int32(1, 30).int32(2, 12).int32(3, 640).int32(4, 360).raw(7, "abc").byte(5, 3).end());
    res.Version = 2;
    // The kind word is read off first, so LoadFromRes starts at the tags. SaveToRes writes the
    // kind itself, as the expected bytes begin with it.
    ASSERT_EQ(res.ReadKindWord(), 10025);
    frame->LoadFromRes(res);
    // The record carries no name, yet the element has one after loading. The fixture's open()
    // finds the frame on its form by this same name.
    EXPECT_EQ(frame->Name(), "_CAMERA1");
    EXPECT_EQ(frame->Left(), 12);
    EXPECT_EQ(frame->Height(), 360);
    // Tag 5 holds 3, which is also the zero-based place of "Left" in the inspector's Position
    // choices.
    EXPECT_EQ(frame->Align(), alLeft);
    TRes written;
    frame->SaveToRes(written);
    // Whole buffers are compared, so tag order and field widths count too. The result is the input
    // without tag 7.
    EXPECT_EQ(written.Memory(),
              test::RecordBytes(10025).int32(1, 30).int32(2, 12).int32(3, 640).int32(4, 360).byte(5, 3).end());
    EXPECT_EQ(frame->DesignerEntry(), "Camera");
}

TEST(CameraRecord, TheInspectorListsPlaceAndPositionAndKeepsAValueThatIsNoNumber)
{
    TForm owner(nullptr);
    auto* frame = new TCameraFrame(&owner);
    frame->SetBounds(5, 6, 300, 200);
    const ElementInspector& inspector = frame->Inspector();
    QStringList captions;
    for (const ElementRow& row : inspector.rows)
        captions << row.caption;
    EXPECT_EQ(captions, QStringList({"Top", "Left", "Width", "Height", "Position"}));
    EXPECT_FALSE(inspector.accept);
    EXPECT_EQ(inspector.rows[4].choices, QStringList({"Free", "Top", "Down", "Left", "Right", "Client"}));
    // SetBounds took left 5 before top 6, while the rows list Top first, hence "6" before "5".
    EXPECT_EQ(frame->InspectorValues(), QStringList({"6", "5", "300", "200", "Free"}));
    // Rows are addressed from zero: 2 is Width, 3 Height, 4 Position. "wide" cannot be read as a
    // number, so Width stays 300 while the two later edits take effect.
    TDesignable::SetInspectorValue({frame}, 2, "wide");
    TDesignable::SetInspectorValue({frame}, 3, "240");
    TDesignable::SetInspectorValue({frame}, 4, "Client");
    EXPECT_EQ(frame->Width(), 300);
    EXPECT_EQ(frame->Height(), 240);
    EXPECT_EQ(frame->Align(), alClient);
}

class FormsHost : public ScriptHost {
public:
    bool IsGuiMode() const override { return true; }
};

// SetUp writes a form with a camera to CAM.FM, and open() loads it back through the runtime, so
// each test works on a frame read from its saved record. The fakes for the server, the document
// store and the messages only collect what they are given, for the tests to compare.
class CameraOnAForm : public test::SqliteAppFixture {
protected:
    void SetUp() override
    {
        ui::SetInteractive(true);
        // A fatal failure in here leaves SetUp at once. TearDown still runs then, and copes
        // because the form and the runtime are null.
        ASSERT_NO_FATAL_FAILURE(openApplication({
            {"e_TRY_YPER",
             "TRY_YPER",
             {{"TRY_YPER", 14}, {"EDAY", 3}, {"TRY", 3}, {"D1", 1, 120}, {"NUM1", 1, 20}},
             {{"e_TRY_YPER_KEY", "TRY_YPER"}}},
            {"e_TRY_EMBR_STATUS",
             "E_TRY_EMBR_STATUS",
             {{"E_TRY_EMBR_STATUS", 14}, {"EDAY", 3}, {"LINE1", 1, 120}, {"LINE2", 1, 120}, {"LINE3", 1, 120}},
             {{"e_TRY_EMBR_STATUS_KEY", "E_TRY_EMBR_STATUS"}}},
        }));
        exec("INSERT INTO e_TRY_YPER (TRY_YPER, EDAY, TRY) VALUES (41, 3, 7)");
        // Shares EDAY 3 with the picture row. Only LINE1 is filled, so its two entries make one
        // row of buttons, and that row is also the last.
        exec("INSERT INTO e_TRY_EMBR_STATUS (EDAY, LINE1) VALUES (3, 'Good,Poor')");
        app.User = person;
        // The server's answer to the form's save: stored.
        server->State<ServerAgentLink>().Send = [this](TZThread&, const QString& action, const QStringList&) {
            saves << action;
            return QStringList{"1", "ok", "41", ""};
        };
        engine = std::make_unique<ScriptEngine>(&host);
        runtime = std::make_unique<FormRuntime>(app, *engine);
        RegisterFormPorts(app, *runtime);
        RegisterFormControls(*runtime);
        RegisterFormFunctions(*engine);
        // Both lambdas read the fixture's members when they are called, not when they are
        // registered, so the fixture must outlive the runtime that was given them.
        RegisterCameraElement(*runtime, {[this] { return camera; },
                                         [this](TZThread*) {
                                             CameraWindowHost h;
                                             h.series.session = ctx;
                                             h.series.resourcesFolder = dir.filePath("RESOURCES");
                                             h.series.callingRecord = [](const QString&, const QString&) {
                                                 return CameraSeriesHost::CallingRecord{QStringLiteral("3"), 2};
                                             };
                                             // Stands in for the document store: it notes table,
                                             // key and bare file name, and answers with "9;" and
                                             // that name, the text later expected in D1.
                                             h.series.storeDocument = [this](const QString& table, const QString& key,
                                                                             const QString& file, const QString&,
                                                                             const QString&) {
                                                 stored << table + u':' + key + u':' + QFileInfo(file).fileName();
                                                 return QStringLiteral("9;") + QFileInfo(file).fileName();
                                             };
                                             h.showMessage = [this](const QString& text) { shown << text; };
                                             return h;
                                         }});
        FormSpec spec;
        spec.Title = QStringLiteral("Picture series");
        spec.Width = 900;
        spec.Height = 640;
        FormGroupSpec group;
        group.Table = QStringLiteral("e_TRY_YPER");
        group.Key = QStringLiteral("TRY_YPER");
        group.Mode = TTask::ptEdit;
        group.Width = 860;
        group.Height = 60;
        spec.Groups.push_back(group);
        const std::unique_ptr<TDForm> built(BuildForm(*runtime, spec));
        // The spec describes just the group, so the camera is added by hand before saving. From
        // left 10 and top 80 it reaches 870 by 600, inside the 900 by 640 form.
        auto* frame = new TCameraFrame(built.get());
        frame->SetParent(built.get());
        frame->SetBounds(10, 80, 860, 520);
        // The built form ends with SetUp; the tests see only what this file holds.
        SaveFormResource(*built, dir.filePath(QStringLiteral("CAM.FM")), false);
    }
    void TearDown() override
    {
        // After a form has closed itself the reference is null and the delete does nothing.
        // Otherwise the form must go, with its pending releases, before the runtime it was opened
        // from, and the runtime before the application it refers to.
        delete form.get();
        ui::ProcessReleases();
        runtime.reset();
        ui::SetInteractive(false);
        SqliteAppFixture::TearDown();
    }

    // Gives null when the form does not open, has no camera or the camera has no peer, so callers
    // assert the result before using it.
    CameraPanel* open(const QStringList& arguments)
    {
        FormOpenRequest request;
        request.Session = app.MainContext;
        request.Arguments = arguments;
        form = runtime->OpenForm(request);
        if (!form)
            return nullptr;
        form->Show();
        auto* frame = dynamic_cast<TCameraFrame*>(form->FindComponent(QStringLiteral("_CAMERA1")));
        if (!frame || !frame->Peer())
            return nullptr;
        QApplication::processEvents();
        return frame->Panel();
    }

    FormsHost host;
    // Members are destroyed in reverse order: the engine keeps a pointer to host and the runtime a
    // reference to the engine, so this sequence matters.
    std::unique_ptr<ScriptEngine> engine;
    std::unique_ptr<FormRuntime> runtime;
    std::shared_ptr<SimulatedCamera> camera = std::make_shared<SimulatedCamera>();
    // Does not own the form. It turns null when the form is destroyed, which is how the edit test
    // notices the closing.
    TRef<TDForm> form;
    QStringList stored, shown, saves;
    std::shared_ptr<test::MessageKeeper> person = std::make_shared<test::MessageKeeper>();
};

TEST_F(CameraOnAForm, AFormOpenedToEditTakesTheItemsPictureAndClosesWithSaving)
{
    // From "oneembryo" on these are the camera's own arguments. The key 41 appears twice: once to
    // choose the form's row, once for the picture.
    CameraPanel* panel = open(
        {"ptEdit", "CAM.FM", "WORK.e_TRY_YPER", "1", "41=TRY_YPER", "oneembryo", "17", "41", "JPG", "One item", ""});
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->ItemCaption()->text(), QStringLiteral("Ημερα 3, Εμβρυο 1"));
    // One item: no strip to choose from, nothing to go back to, no exit of its own.
    EXPECT_FALSE(panel->Thumbnails()->isVisible());
    EXPECT_FALSE(panel->BackButton()->isVisible());
    EXPECT_FALSE(panel->ExitButton()->isVisible());
    ASSERT_TRUE(panel->View()->pixmap().isNull() == false) << "no live picture";
    EXPECT_TRUE(panel->window()->grab().save(test::outputFolder() + "/camera_element_on_form.png"));

    QTest::mouseClick(panel->StatusButton(1, 2), Qt::LeftButton);  // "Poor", the last row
    // Closing needs several turns of the event loop and the release queue. The limit of 20 turns a
    // form that stays open into a failure below instead of a hang. The panel pointer must not be
    // used after this.
    for (int i = 0; i < 20 && form; ++i) {
        QApplication::processEvents();
        ui::ProcessReleases();
    }
    EXPECT_FALSE(form) << "the form stayed open: " << person->shown.join(" | ").toStdString();
    EXPECT_EQ(saves, QStringList{"SaveFormData"});
    EXPECT_EQ(stored, QStringList{"e_TRY_YPER:41:pic41_3_11.jpg"});
    EXPECT_EQ(shown, QStringList());
    // The faked server answer writes nothing to the table, so these values do not come from the
    // form's save. D1 is the store's answer and NUM1 the text of the clicked button.
    EXPECT_EQ(value("SELECT D1 || '|' || NUM1 FROM e_TRY_YPER WHERE TRY_YPER = 41"), "9;pic41_3_11.jpg|Poor");
}

TEST_F(CameraOnAForm, AFormOpenedToBrowseShowsTheCameraIdle)
{
    // Differs from the edit test in two ways: the browse mode, and no camera arguments after the
    // table.
    CameraPanel* panel = open({"ptBrowse", "CAM.FM", "WORK.e_TRY_YPER"});
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->Prepared());
    EXPECT_FALSE(panel->StatusButton(1, 1)->isVisible());
    EXPECT_TRUE(panel->View()->pixmap().isNull());
}

}  // namespace
}  // namespace zentra::devices
