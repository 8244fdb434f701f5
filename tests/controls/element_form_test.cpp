// The designable elements on run-time forms over the forms tests' SQLite application: a
// form file that holds them creates them where they stand, the navigator bar's buttons
// move the form's data group, and the notes frame stores notes and lists them newest first.

#include "builtins/register_builtins.h"
#include "controls/dlist.h"
#include "controls/element_component.h"
#include "controls/element_label.h"
#include "controls/element_nav.h"
#include "controls/element_notes.h"
#include "controls/element_progress.h"
#include "controls/register_controls.h"
#include "core/context/gui_mode.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_file.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/strings.h"
#include "script/object_registry.h"
#include "storage/resources/res_stream.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/find_component.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class ElementFormTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        RegisterLibraryBuiltins(*engine);
        RegisterFormControls(*runtime);
        SetGuiMode(true);  // the browse commands move a group only for a user
    }
    void TearDown() override
    {
        SetGuiMode(false);
        FormFixture::TearDown();
    }

    // A customer form in `mode` with a navigator of `navKind` on the form, and a label, a
    // progress bar and a splitter on its group's panel; written and opened.
    TDForm* openWithElements(TTask mode, int navKind, const QStringList& arguments)
    {
        FormSpec spec = customerForm(mode, {});
        spec.Groups[0].Top = 40;
        // A browse shows its customers in a list, which the browse commands page through.
        if (mode == TTask::ptBrowse)
            spec.Groups[0].DisplayType = 1;
        {
            const std::unique_ptr<TDForm> built(BuildForm(*runtime, spec));
            auto* panel = dynamic_cast<TDPanel*>(built->DataGroups()[0]->View());
            if (mode == TTask::ptBrowse) {
                auto* list = static_cast<TDList*>(runtime->Lists(*built->DataGroups()[0], *panel));
                TListColumn column;
                column.DataField = column.Caption = QStringLiteral("NAME");
                column.Width = 120;
                list->Desc.Columns.push_back(column);
            }
            auto* label = new TLabel1(panel);
            label->SetParent(panel);
            label->SetBounds(300, 10, 120, 18);
            label->CaptionText = QStringLiteral("Στοιχεία");
            auto* bar = new TProgBar1(built.get());
            bar->SetParent(panel);
            bar->SetBounds(300, 40, 150, 16);
            auto* splitter = new TSplitter1(built.get());
            splitter->SetParent(panel);
            splitter->SetAlign(alBottom);
            splitter->SetName(QStringLiteral("Split"));
            auto* nav = new TNav(built.get());
            nav->SetParent(built.get());
            nav->SetKind(navKind);
            nav->SetName(QStringLiteral("Bar"));
            auto* notes = new TNoteFrame(built.get());
            notes->SetParent(panel);
            notes->SetBounds(0, 200, 400, 150);
            SaveFormResource(*built, dir.filePath(QStringLiteral("ELEMENTS.FM")), false);
        }
        return open(arguments);
    }
};

TEST_F(ElementFormTest, AFormFileCreatesItsElementsWhereTheyStand)
{
    TDForm* form = openWithElements(TTask::ptBrowse, 11, {"ptBrowse", "ELEMENTS.FM", "WORK.CUSTOMER"});
    ASSERT_NE(form, nullptr);
    auto* panel = dynamic_cast<TDPanel*>(form->DataGroups()[0]->View());
    ASSERT_NE(panel, nullptr);
    auto* label = test::FindOwned<TLabel1>(*panel);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Parent(), panel);
    EXPECT_EQ(label->Caption(), QStringLiteral("Στοιχεία"));
    auto* bar = test::FindOwned<TProgBar1>(*form);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Parent(), panel);
    EXPECT_EQ(bar->Width(), 150);
    auto* splitter = test::FindOwned<TSplitter1>(*form);
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->Align(), alBottom);
    EXPECT_EQ(splitter->Name(), "Split");
    auto* nav = test::FindOwned<TNav>(*form);
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->Parent(), form);
    EXPECT_EQ(nav->Slots[2].Command, "call BrowseNext()");
    EXPECT_NE(test::FindOwned<TNoteFrame>(*form), nullptr);

    // The panel writes its splitter after every other child.
    TRes res;
    panel->SaveToRes(res);
    const QByteArray bytes = res.Memory();
    const qsizetype splitterAt = bytes.lastIndexOf(QByteArray("\xFB\x2A", 2));  // kind 11003
    ASSERT_GT(splitterAt, 0);
    EXPECT_GT(splitterAt, bytes.lastIndexOf(QByteArray("\x21\x27", 2)));  // after the label, 10017
}

// The demo's sample forms, which our writer made, with every kind of element
// they hold: read and written back byte for byte, no tag lost, reordered or stored in
// another kind on the way.
TEST_F(ElementFormTest, SampleFormsWriteBackByteForByte)
{
    for (const char* name : {"demo_browse.FM", "demo_record_with_detail_zone.FM"}) {
        SCOPED_TRACE(name);
        QFile sample(QStringLiteral(ZENTRA_FORM_SAMPLES "/") + QLatin1String(name));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        const QByteArray bytes = sample.readAll();
        QFile copy(dir.filePath(QStringLiteral("SAMPLE.FM")));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytes);
        copy.close();
        // Read as a browse, which keeps the panels' measures as stored.
        TDForm form(nullptr, runtime.get());
        form.SetMode(TTask::ptBrowse);
        LoadFormResource(form, FormFileLocation{dir.path(), QStringLiteral("SAMPLE.FM")});
        TRes again;
        WriteFormStream(form, again, false);
        EXPECT_EQ(again.Memory().toHex(' '), bytes.toHex(' '));
    }
}

TEST_F(ElementFormTest, NavigatorButtonsMoveTheDataGroup)
{
    TDForm* form = openWithElements(TTask::ptBrowse, 11, {"ptBrowse", "ELEMENTS.FM", "WORK.CUSTOMER"});
    ASSERT_NE(form, nullptr);
    auto* nav = test::FindOwned<TNav>(*form);
    ASSERT_NE(nav, nullptr);
    TDataPanel& group = *form->DataGroups()[0];
    auto name = [&group] { return group.MainRows()->findField("NAME")->asString(); };
    const QString first = name();
    nav->Button(2)->Click();  // next record
    const QString second = name();
    EXPECT_NE(second, first);
    nav->Button(3)->Click();  // last record
    EXPECT_EQ(name(), "Gamma");
    nav->Button(0)->Click();  // first record
    EXPECT_EQ(name(), first);

    // A script reaches the same buttons through NavClick; a slot outside the bar fails.
    engine->RunCommandText(QStringLiteral("call NavClick(%1,3)").arg(nav->ComponentIndex()), form, ctx);
    EXPECT_EQ(name(), "Gamma");
    EXPECT_ANY_THROW(
        engine->RunCommandText(QStringLiteral("call NavClick(%1,19)").arg(nav->ComponentIndex()), form, ctx));
}

// On the form itself: a splitter between the form's panels is written with the form and
// read back; a generic grid's draw-cell procedure reads the cell's rectangle and state by
// the handles it is given, which name nothing once it returns; a navigator's standard
// buttons show their pictures though the application ships none.
TEST_F(ElementFormTest, FormLevelElementsKeepTheirPlaceAndGiveScriptsWhatTheyDraw)
{
    FormSpec spec =
        customerForm(TTask::ptEdit, {"lib", "proc G.OnDrawCell(s, c, r, rc, st)", "  call SetClass(\"rc\", \"TRect\")",
                                     "  call SetClass(\"st\", \"TGridDrawState\")", "  w = rc.Width", "  call Note(w)",
                                     "  f = st.gdFixed", "  call Note(f)", "  call Note(rc)", "end"});
    spec.Groups[0].Align = 1;
    spec.Groups[0].Height = 120;
    {
        const std::unique_ptr<TDForm> built(BuildForm(*runtime, spec));
        auto* splitter = new TSplitter1(built.get());
        splitter->SetParent(built.get());
        splitter->SetAlign(alTop);
        splitter->SetName(QStringLiteral("FormSplit"));
        auto* grid = new TZComponent(built.get());
        grid->SetParent(built.get());
        grid->SetBounds(10, 200, 200, 80);
        grid->ElementName = QStringLiteral("G");
        grid->InnerClass = QStringLiteral("TStringGrid");
        grid->CreateInner();
        auto* nav = new TNav(built.get());
        nav->SetParent(built.get());
        nav->SetKind(11);
        nav->SetName(QStringLiteral("Bar"));
        SaveFormResource(*built, dir.filePath(QStringLiteral("FORMLEVEL.FM")), false);
    }
    TDForm* form = open({"ptEdit", "FORMLEVEL.FM", "WORK.CUSTOMER", "1", "1=CUST_ID"});
    ASSERT_NE(form, nullptr);
    auto* splitter = test::FindOwned<TSplitter1>(*form);
    ASSERT_NE(splitter, nullptr) << "the form wrote its splitter";
    EXPECT_EQ(splitter->Parent(), form);
    EXPECT_EQ(splitter->Name(), "FormSplit");
    EXPECT_EQ(splitter->Align(), alTop);

    auto* component = test::FindOwned<TZComponent>(*form);
    ASSERT_NE(component, nullptr);
    auto* grid = dynamic_cast<TStringGrid*>(component->Inner());
    ASSERT_NE(grid, nullptr);
    grid->SetColCount(2);
    grid->SetRowCount(2);
    grid->SetFixedCols(1);
    grid->SetFixedRows(1);
    grid->SetColWidths(0, 40);
    grid->SetColWidths(1, 70);
    events.clear();
    ASSERT_TRUE(bool(grid->OnDrawCell));
    (void)grid->RenderImage();
    // Per cell: its width, whether it is fixed, and its handle.
    ASSERT_EQ(events.size(), 4 * 3) << events.join(" | ").toStdString();
    EXPECT_EQ(events.mid(0, 2), (QStringList{"40", "1"}));  // the corner
    EXPECT_EQ(events.mid(9, 2), (QStringList{"70", "0"}));  // the data cell
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    EXPECT_FALSE(engine->objects().Lookup(events[2], object, cls)) << "the handle lived for the call only";

    auto* nav = test::FindOwned<TNav>(*form);
    ASSERT_NE(nav, nullptr);
    EXPECT_FALSE(nav->Button(0)->Icon().isNull()) << "first record";
    const QImage shot = nav->RenderImage();
    EXPECT_TRUE(shot.save(outputFolder() + "/navigator_pictures.png"));
}

class NotesTest : public ElementFormTest {
protected:
    void SetUp() override
    {
        ElementFormTest::SetUp();
        exec("CREATE TABLE OV_USER (OV_USER INTEGER PRIMARY KEY, UNAME VARCHAR(40))");
        exec("INSERT INTO OV_USER (OV_USER, UNAME) VALUES (1, 'Μαρία')");
        exec("CREATE TABLE OV_NOTE (OV_NOTE INTEGER PRIMARY KEY AUTOINCREMENT, NTABLE VARCHAR(60), NREC INTEGER, "
             "NDATE DATE, NTIME DATETIME, NNOTE TEXT, OV_USER INTEGER)");
        ctx->UserKey = QStringLiteral("1");
    }
};

TEST_F(NotesTest, NotesAreStoredAndListedNewestFirst)
{
    const QString quoted = QStringLiteral("He said 'no'; DROP TABLE OV_NOTE; --");
    const QString greek = QStringLiteral("Σημείωση με «εισαγωγικά» και \"διπλά\"");
    AddRecordNote(*ctx, "CUSTOMER", "2", quoted);
    AddRecordNote(*ctx, "CUSTOMER", "2", greek);
    AddRecordNote(*ctx, "CUSTOMER", "3", "another record");
    AddRecordNote(*ctx, "ORDERS", "2", "another table");
    const std::vector<TRecordNote> notes = ReadRecordNotes(*ctx, "CUSTOMER", "2");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].Text, greek);
    EXPECT_EQ(notes[1].Text, quoted);
    EXPECT_EQ(notes[0].Author, QStringLiteral("Μαρία"));
    EXPECT_FALSE(notes[0].Date.isEmpty());
    EXPECT_TRUE(ReadRecordNotes(*ctx, "CUSTOMER", "1' OR '1'='1").empty());

    const QString html = RecordNoteHtml({"1", "<b>x</b>", "1/2/2026", "10:00", "a < b\nnext"}, "by");
    EXPECT_EQ(html, "<b>1/2/2026, 10:00 by &lt;b&gt;x&lt;/b&gt;</b><br><br>a &lt; b<br>next<br>");
}

TEST_F(NotesTest, TheFramePostsOnTheFormsCurrentRecord)
{
    TDForm* form = openWithElements(TTask::ptEdit, 2, {"ptEdit", "ELEMENTS.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_NE(form, nullptr);
    auto* frame = test::FindOwned<TNoteFrame>(*form);
    ASSERT_NE(frame, nullptr);
    frame->LoadCurrentNotes();
    EXPECT_EQ(frame->Notes()->RowHeights(0), 0) << "no notes: the only row is hidden";
    frame->EditMemo()->Lines()->SetText(QStringLiteral("Πρώτη 'σημείωση'"));
    frame->SubmitButton()->Click();
    frame->EditMemo()->Lines()->SetText(QStringLiteral("Second"));
    frame->SubmitButton()->Click();
    ASSERT_EQ(frame->Notes()->RowCount(), 2);
    EXPECT_TRUE(frame->Notes()->Cells(0, 0).contains("Second"));
    EXPECT_TRUE(frame->Notes()->Cells(0, 1).contains(QStringLiteral("Πρώτη 'σημείωση'")));
    EXPECT_GT(frame->Notes()->RowHeights(0), 0);
    EXPECT_EQ(frame->EditMemo()->Lines()->Count(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_NOTE WHERE NTABLE = 'CUSTOMER' AND NREC = 2"), "2");
}

TEST_F(NotesTest, ANewRecordWithoutNumberStoresNothing)
{
    TDForm* form = openWithElements(TTask::ptAppend, 2, {"ptAppend", "ELEMENTS.FM", "WORK.CUSTOMER", "1", ""});
    ASSERT_NE(form, nullptr);
    auto* frame = test::FindOwned<TNoteFrame>(*form);
    ASSERT_NE(frame, nullptr);
    frame->EditMemo()->Lines()->SetText(QStringLiteral("kept"));
    frame->PostNote();
    EXPECT_EQ(frame->EditMemo()->Lines()->Text().trimmed(), "kept");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_NOTE"), "0");
}

}  // namespace
}  // namespace zentra::test
