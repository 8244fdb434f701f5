// A form of several data groups on tab pages, the open options a script queues for the
// next form, and the tool panels of a record form.

#include "core/users/user_rights.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/tool_panel.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>

namespace zentra::test {
namespace {

// Every page event notes its name.
const QStringList kPageEventCode{
    "lib", "proc NotBk_OnTabClick0()", "  call Note(\"tab 0\")",
    "end", "proc NotBk_OnTabClick1()", "  call Note(\"tab 1\")",
    "end", "proc NotBk_OnTabClick_()", "  call Note(\"panel\")",
    "end",
};

// Helpers shared by the page and option tests: they write a two-page customer form, open it
// through the fixture, feed it keys and look up its fields. ToolPanels below derives from it as
// well, though its tests open the single-group form.
class FormPages : public FormFixture {
protected:
    // The customer on two pages: "General" (name, city) and "Country".
    FormSpec pagedForm(TTask mode)
    {
        FormSpec spec = customerForm(mode, kPageEventCode);
        // A reference, so the edits below land in spec itself. The push_back comes last because
        // growing Groups may move its elements and leave this reference dangling.
        FormGroupSpec& general = spec.Groups.front();
        general.Title = QStringLiteral("General");
        // Copied while general is still whole, so the second page differs from the first only in
        // the title and fields set next.
        FormGroupSpec country = general;
        country.Title = QStringLiteral("Country");
        // Must run before the pop_back. It relies on customerForm giving three fields: index 2 is
        // copied here and pop_back then drops that same last field, leaving indexes 0 and 1 on the
        // first page.
        country.Fields = {general.Fields[2]};
        general.Fields.pop_back();
        spec.Groups.push_back(country);
        return spec;
    }
    // The form file is written anew on every call and is always designed for ptEdit; mode only
    // decides how it is opened. The last argument links the form to the customer whose CUST_ID is
    // 2.
    TDForm* openPaged(const char* mode)
    {
        writeForm(QStringLiteral("CUSTOMER_T.FM"), pagedForm(TTask::ptEdit));
        return open({QString::fromLatin1(mode), "CUSTOMER_T.FM;CP=Customer", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    }
    // Hands the key straight to the form's hook view, without a message loop. handled starts as
    // false, so the result is true only if the form took the key.
    static bool pressOn(TDForm& form, quint16 key)
    {
        TAppMessage m;
        m.Key = key;
        bool handled = false;
        form.HookView()->HandleKeyMessage(m, handled);
        return handled;
    }
    static QStringList captions(const TPageControl& pager)
    {
        QStringList list;
        for (int i = 0; i < pager.PageCount(); ++i)
            list << pager.Pages(i)->Caption();
        return list;
    }

public:
    // Searches the fields of the whole form, so CNAME is found even while its page is hidden.
    // Returns null for an unknown name, and callers dereference the result at once, so they must
    // pass a name the form has.
    static TEdit1* field(TDForm& form, const char* name)
    {
        for (TEdit1* f : form.DataFields())
            if (f->Source().FieldName == QLatin1String(name))
                return f;
        return nullptr;
    }
};

TEST_F(FormPages, EachGroupOfARecordFormIsAPageAndPagingKeysWrapAround)
{
    TDForm* form = openPaged("ptEdit");
    ASSERT_TRUE(form);
    TPageControl* pager = form->TabPager();
    ASSERT_TRUE(pager);
    EXPECT_EQ(captions(*pager), QStringList({"General", "Country"}));
    EXPECT_EQ(pager->ActivePageIndex(), 0);
    EXPECT_EQ(form->GroupPanel(1)->Parent(), pager->Pages(1));
    // The open selected the first page: its events, then the open options' own.
    EXPECT_EQ(events.mid(events.indexOf("tab 0")), QStringList({"tab 0", "panel", "tab 1", "4001"}));
    EXPECT_EQ(runtime->CurrentPanel(), form->GroupPanel(0));

    // The rows run in order on one form, each starting from the page the previous one left. With
    // pages 0 and 1, the second VK_NEXT goes from 1 round to 0, and the first VK_PRIOR goes from 0
    // round to 1.
    const struct {
        quint16 key;
        int page;
    } presses[] = {{VK_NEXT, 1}, {VK_NEXT, 0}, {VK_PRIOR, 1}, {VK_PRIOR, 0}};
    for (const auto& p : presses) {
        events.clear();
        EXPECT_TRUE(pressOn(*form, p.key));
        EXPECT_EQ(pager->ActivePageIndex(), p.page) << p.key;
        // The page's own procedure runs before the general one: the first press must give exactly
        // "tab 1", then "panel".
        EXPECT_EQ(events, QStringList({QStringLiteral("tab %1").arg(p.page), "panel"})) << p.key;
        EXPECT_EQ(runtime->CurrentPanel(), form->GroupPanel(p.page));
    }
    EXPECT_FALSE(pressOn(*form, VK_HOME));  // not the pager's

    // The picture of the form shows its tabs and the first page's fields.
    const QImage picture = form->RenderImage();
    const QString shot = QDir(outputFolder()).filePath(QStringLiteral("form_on_tab_pages.png"));
    ASSERT_TRUE(picture.save(shot));
    // Tab rectangles are relative to the pager, which is why the pixel loop below adds the pager's
    // Left and Top before reading the picture.
    const TRect tab0 = pager->TabRect(0), tab1 = pager->TabRect(1);
    EXPECT_GT(tab1.Left, tab0.Left);  // two tabs side by side
    // A pixel three in from the bottom right corner stands for the empty form colour, so the test
    // depends on nothing being drawn there.
    const QColor background = picture.pixelColor(picture.width() - 3, picture.height() - 3);
    // Counts the pixels of the tab strip that differ from the background. The bound of 50 only
    // proves that something was painted there; it does not pin down fonts or exact looks.
    int drawnInTabs = 0;
    for (int x = tab0.Left; x < tab1.Right; ++x)
        for (int y = tab0.Top; y < tab0.Bottom; ++y)
            drawnInTabs += picture.pixelColor(pager->Left() + x, pager->Top() + y) != background ? 1 : 0;
    EXPECT_GT(drawnInTabs, 50);
    EXPECT_TRUE(field(*form, "NAME")->Editor()->CanFocus());
    EXPECT_FALSE(field(*form, "CNAME")->Editor()->CanFocus());  // on the hidden page
}

// The browse uses the same form file and event script as the edit form, so the empty event list
// comes from the mode alone: the key is still handled and the page still turns.
TEST_F(FormPages, ABrowseOnPagesFiresNoPageEventsAndASingleGroupHasNoPager)
{
    TDForm* browse = openPaged("ptBrowse");
    ASSERT_TRUE(browse);
    ASSERT_TRUE(browse->TabPager());
    events.clear();
    EXPECT_TRUE(pressOn(*browse, VK_NEXT));
    EXPECT_EQ(browse->TabPager()->ActivePageIndex(), 1);
    EXPECT_TRUE(events.isEmpty());
    runtime->CloseForm(browse, {});

    // customerForm has a single group unless pagedForm adds one, so no pager is made and the
    // paging key goes unhandled.
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    TDForm* single = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->TabPager());
    EXPECT_FALSE(pressOn(*single, VK_NEXT));
}

TEST_F(FormPages, QueuedOptionsApplyToTheNextFormOnly)
{
    // Each row queues its options in the listed order, opens the paged form and runs its check on
    // it. The fixture is passed in because the lambdas capture nothing.
    const struct {
        QStringList options;
        std::function<void(FormPages&, TDForm&)> check;
    } cases[] = {
        {{"DisableField;CITY"},
         [](FormPages& t, TDForm& f) {
             EXPECT_FALSE(t.field(f, "CITY")->Editor()->Enabled());
             EXPECT_TRUE(t.field(f, "NAME")->Editor()->Enabled());
         }},
        {{"DisableAllFields", "EnableField;NAME"},
         [](FormPages& t, TDForm& f) {
             // The blanket option is queued first and the single one after it, so NAME ends up as
             // the exception while CITY stays disabled.
             EXPECT_TRUE(t.field(f, "NAME")->Editor()->Enabled());
             EXPECT_FALSE(t.field(f, "CITY")->Editor()->Enabled());
         }},
        {{"HideField;NAME", "RequiredField;CITY"},
         [](FormPages& t, TDForm& f) {
             EXPECT_FALSE(t.field(f, "NAME")->Editor()->Visible());
             EXPECT_EQ(t.field(f, "CITY")->Source().Required, 1);
             EXPECT_TRUE(t.field(f, "CITY")->PromptLabel()->Font()->Style() & FontStyle(fsBold));
         }},
        {{"SetValue;CITY;Larissa"},
         [](FormPages& t, TDForm& f) {
             // The value has to reach both the editor and the field source behind it.
             EXPECT_EQ(t.field(f, "CITY")->EditorText(), "Larissa");
             EXPECT_EQ(t.field(f, "CITY")->Source().GetFieldText(), "Larissa");
         }},
        {{"SetValue;CNAME;2;Cyprus"},
         [](FormPages& t, TDForm& f) {
             // A looked-up field with a shown text of its own: the key is its value.
             EXPECT_EQ(t.field(f, "CNAME")->Source().GetFieldText(), "2");
             // The fourth part of the option is the shown text: the editor displays "Cyprus" while
             // the field itself holds the key 2.
             EXPECT_EQ(t.field(f, "CNAME")->Source().GetShownText(), "Cyprus");
             EXPECT_EQ(t.field(f, "CNAME")->EditorText(), "Cyprus");
         }},
        {{"HideTab;Country", "HideTab;Nowhere", "ParentCell", "NoSuchOption;X"},
         [](FormPages&, TDForm& f) {
             // Hiding a tab that does not exist and queueing an unknown option must neither stop
             // the form from opening nor touch the other page.
             EXPECT_TRUE(f.TabPager()->Pages(0)->TabVisible());
             EXPECT_FALSE(f.TabPager()->Pages(1)->TabVisible());
         }},
        {{"DisablePost"}, [](FormPages&, TDForm& f) { EXPECT_TRUE(f.IsPostDisabled()); }},
        {{"HideWindow"}, [](FormPages&, TDForm& f) { EXPECT_EQ(f.BoundsRect(), Bounds(0, 0, 1, 1)); }},
    };
    for (const auto& c : cases) {
        for (const QString& option : c.options)
            runtime->QueueOpenOption(option);
        TDForm* form = openPaged("ptEdit");
        ASSERT_TRUE(form) << c.options.join(u' ').toStdString();
        // The checks fail inside lambdas shared by no other row's name, so the trace adds the
        // row's options to each failure message.
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        c.check(*this, *form);
        // Opening the form must empty the queue; an option left behind would also apply to the
        // form of the next row.
        EXPECT_TRUE(runtime->OpenOptions().isEmpty());
        runtime->CloseForm(form, {});
    }
    // The next form opens as designed.
    TDForm* plain = openPaged("ptEdit");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(field(*plain, "CITY")->Editor()->Enabled());
    EXPECT_TRUE(field(*plain, "NAME")->Editor()->Visible());
}

class ToolPanels : public FormPages {
protected:
    // Returns the captions in strip order. A form without this tab gives an empty list, so the
    // ptBrowse row below passes whether the tab is absent or merely empty.
    QStringList panelsOf(TDForm& form)
    {
        QStringList captions;
        if (TToolPanelTab* tab = form.ToolPanelTab(1))
            for (int i = 0; i < tab->PanelCount(); ++i)
                captions << tab->Panels(i)->Caption();
        return captions;
    }
};

TEST_F(ToolPanels, ARecordFormGetsThePanelsItsModeAndUserAllow)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    // The lists are compared in order, so they also fix where the administrator's extra panels go:
    // "Rec Log" before "Dashboard", "Relations" at the end.
    const struct {
        const char* mode;
        const char* link;
        bool administrator;
        QStringList panels;
    } cases[] = {
        {"ptEdit", "2=CUST_ID", false, {"Documents", "Notes", "Dashboard", "Categories"}},
        {"ptEdit", "0=CUST_ID", false, {"Documents", "Dashboard", "Categories"}},  // no record: no notes
        {"ptEdit", "2=CUST_ID", true, {"Documents", "Notes", "Rec Log", "Dashboard", "Categories", "Relations"}},
        {"ptAppend", "", false, {"Documents"}},
        {"ptBrowse", "", false, {}},
    };
    for (const auto& c : cases) {
        // Set before the form is opened, since the expected panels depend on the rights in force
        // at that moment.
        ctx->State<UserRights>().Administrator = c.administrator;
        TDForm* form = open({QString::fromLatin1(c.mode), "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", c.link});
        ASSERT_TRUE(form) << c.mode;
        EXPECT_EQ(panelsOf(*form), c.panels) << c.mode << " " << c.link;
        if (!c.panels.isEmpty()) {
            EXPECT_TRUE(form->ToolPanelTab(1)->Visible());
            EXPECT_EQ(form->ToolPanelTab(1)->Align(), alRight);
        }
        runtime->CloseForm(form, {});
    }
    ctx->State<UserRights>().Administrator = false;
}

TEST_F(ToolPanels, ASlidOutPanelFiresItsEventAndOpensTheRecordsBrowse)
{
    // "Rec Log" and "Relations" are only offered to an administrator, and FindPanel has to find
    // both below.
    ctx->State<UserRights>().Administrator = true;
    writeForm(QStringLiteral("CUSTOMER_E.FM"),
              customerForm(TTask::ptEdit, {"lib", "proc Form_OnToolPanel(caption)", "  call Note(caption)", "end"}));
    TDForm* form = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_TRUE(form);
    QStringList opened;
    // Recorders are registered under the names of the two opening commands, so a slide leaves a
    // line of text to compare. No row expects OpenMetrics; a call to it would show up in opened
    // and fail the comparison.
    for (const char* builtin : {"OpenFormTop", "OpenMetrics"})
        engine->commands().add(QString::fromLatin1(builtin), [&opened, builtin](CommandCall& call) {
            QStringList arguments;
            // Collects at most seven arguments and stops at the first empty one, so trailing
            // blanks do not appear in the expected text.
            for (int i = 0; i < 7 && !call.args.at(i).isEmpty(); ++i)
                arguments << call.args.at(i);
            opened << QString::fromLatin1(builtin) + u'(' + arguments.join(u',') + u')';
        });
    TToolPanelTab* tab = form->ToolPanelTab(1);
    ASSERT_TRUE(tab);
    const struct {
        const char* caption;
        const char* command;
    } cases[] = {
        {"Categories", "OpenFormTop(ptBrowse,OV_CATEGORY_ENT_B.FM,QRY.DATA,CUSTOMER,2)"},
        {"Rec Log", "OpenFormTop(ptBrowse,OV_DATAUPDATELOG_B.FM,QRY.DATA,REC_MODE,2,CUSTOMER)"},
        {"Relations", "OpenFormTop(ptBrowse,OV_RELATED_RECORD_B.FM,QRY.DATA,CUSTOMER,2,CUST_ID)"},
        {"Documents", ""},  // acts on its own content
    };
    for (const auto& c : cases) {
        TToolPanel* panel = tab->FindPanel(QString::fromLatin1(c.caption));
        ASSERT_TRUE(panel) << c.caption;
        events.clear();
        opened.clear();
        tab->SlideOut(*panel);
        // Exactly one event per slide, carrying the caption that the script received as its
        // argument.
        EXPECT_EQ(events, QStringList{QString::fromLatin1(c.caption)});
        EXPECT_EQ(opened.join(u' '), QString::fromLatin1(c.command)) << c.caption;
        // A panel whose OpenWidth is 1 opens just one pixel wide; the others must open at 350.
        EXPECT_EQ(panel->Width(), panel->OpenWidth == 1 ? 1 : 350) << c.caption;
    }
    // A click on a panel's slot of the strip slides it out; a second click back in.
    if (TToolPanel* open = tab->OpenPanel())
        tab->SlideIn(*open);
    TToolPanel* first = tab->Panels(0);
    // The loop above ends with "Documents" slid out, so it is slid in first; otherwise a click on
    // the open panel's own slot would close it. The click then lands 3 pixels below the top of the
    // slot.
    const TRect slot = tab->SlotRect(0);
    events.clear();
    tab->MouseDown(mbLeft, 0, 5, slot.Top + 3);
    EXPECT_EQ(tab->OpenPanel(), first);
    EXPECT_TRUE(first->Visible());
    EXPECT_EQ(events, QStringList{first->Caption()});
    tab->MouseDown(mbLeft, 0, 5, slot.Top + 3);
    EXPECT_EQ(tab->OpenPanel(), nullptr);
    EXPECT_FALSE(first->Visible());

    // A group name the records panel knows nothing of opens nothing.
    TToolPanel* mail = form->AddToolPanel(1, QStringLiteral("Mail"), 16);
    // Asks for the command directly, without sliding the panel out; an empty string means there is
    // nothing to run.
    EXPECT_EQ(form->ToolPanelCommand(*mail), QString());
    ctx->State<UserRights>().Administrator = false;
}

}  // namespace
}  // namespace zentra::test
