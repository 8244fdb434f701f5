// The "new" drop-down, the actions filed under the main menu and the navigation tree, the
// search tool bars and the machine positions, from canned query rows.

#include "core/config/erp_switches.h"
#include "shell/tool_bars.h"

#include "application/appl.h"
#include "core/config/parameters.h"
#include "core/config/parameters_row_source.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "shell/how_to_list.h"
#include "shell/main_form.h"
#include "shell/main_form_menu_item.h"
#include "shell/nav_bar.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Builds one row of the action query. The flags string must have at least five characters, because
// five are read without a length check: "01000" sets NEWACT_FLAG to 1 and the other four to 0. The
// second command is empty unless given.
ResultRow action(const QString& descr, const char* flags, const QString& command = {}, const QString& command1 = {},
                 const QString& attention = "0")
{
    // flags: JOB, NEWACT, INFO, FILES, REP as '1' or '0'.
    return {{"ADESCR", descr},
            {"ACOMMAND", command},
            {"ACOMMAND1", command1},
            {"AATTENTION", attention},
            {"JOB_FLAG", QString(flags[0])},
            {"NEWACT_FLAG", QString(flags[1])},
            {"INFO_FLAG", QString(flags[2])},
            {"FILES_FLAG", QString(flags[3])},
            {"REP_FLAG", QString(flags[4])}};
}

// Supplies the application parameters with a single one, OV_USEDOCSEARCH, whose value the test
// chooses.
class ParameterRows : public RowSource {
public:
    explicit ParameterRows(QString docSearch) : m_docSearch(std::move(docSearch)) {}
    void Run(const QStringList& sql, const std::function<void(const TextRow&)>& onRow) override
    {
        // Answers the parameter query alone and compares it line by line. Other queries run
        // without giving a row.
        if (sql == TZParameters::ParameterQueryLines())
            onRow(TextRow({"PCODE", "PVAL", "PVAL2"}, {"OV_USEDOCSEARCH", m_docSearch, ""}));
    }

private:
    QString m_docSearch;
};

// Sets up a main window with a small system menu and a logged-in user, and answers the queries of
// PrepareToolbars from canned rows. A test fills the canned rows, calls prepare() and then looks
// at the menus, the tree, the tool bars and the recorded scripts.
class ToolbarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = appl.AddServer(QStringLiteral("DEMO"));
        server->ServerContext = std::make_unique<TZThread>();
        server->ServerContext->Application = server;
        server->ServerContext->UserKey = "42";
        // A plain pointer to the context that the server owns. TearDown clears it, so that it does
        // not outlast the context.
        appl.MainContext = server->ServerContext.get();
        // Goes up at the start of a screen update and down at its end, so it is back at 0 when all
        // brackets were closed, also after an exception.
        appl.Services.ScreenUpdate = [this](TDAppl&, bool begin) { depth += begin ? 1 : -1; };
        appl.Services.SelectRows = [this](TZThread& context, const QStringList& sql) {
            EXPECT_EQ(&context, appl.MainContext);
            const QString text = sql.join('\n');
            queries << text;
            for (const auto& [marker, rows] : canned)
                if (text.contains(marker)) {
                    // Reached when a canned entry has matched, so a marker listed in failing does
                    // nothing unless it is in canned too. A test that wants a query to fail adds
                    // the marker there, with empty rows if need be.
                    if (failing.contains(marker))
                        throw Exception("query failed: " + marker);
                    return rows;
                }
            // A query without a canned entry finds nothing, which is the state of a user without
            // any positions.
            return QList<ResultRow>{};
        };
        appl.Services.RunScript = [this](const QString& command, TZThread&, TDForm*) { scripts << command; };
        window = std::make_unique<TZMainForm>(appl);
        // Makes caption and command out of the code, so that the expected values can be worked
        // out: OV_X gives "cap OV_X" and "call OV_X()".
        window->LookupMenuAction = [](const QString& code) { return MenuAction{"cap " + code, "call " + code + "()"}; };
        // The system menu's named entries, mirrored in the navigation bar.
        auto* menu = new TMainMenu(window.get());
        window->SetMenu(menu);
        TMenuItem* workspace = item(menu->Items(), "My Workspace");
        item(workspace, "Activities")->SetName("ACTIVITIES");
        TMenuItem* views = item(menu->Items(), "Views");
        item(views, "Catalogs")->SetName("CATALOGS");
        // The names ACTIVITIES and CATALOGS are set before this, because the window finds the node
        // and the item it files actions under by them. The two checks that follow make sure it
        // did.
        window->BuildNavBar();
        ASSERT_NE(window->ActivitiesNode, nullptr);
        ASSERT_NE(window->CatalogsItem.get(), nullptr);
    }
    void TearDown() override { appl.MainContext = nullptr; }

    // The window owns the new item and the parent menu shows it. The item is returned so that a
    // test can name it or add children.
    TMenuItem* item(TMenuItem* parent, const QString& caption)
    {
        auto* made = new TMenuItem(window.get());
        made->SetCaption(caption);
        parent->Add(made);
        return made;
    }
    void prepare() { PrepareToolbars(appl, *window, *appl.MainContext); }
    QStringList popupCaptions() const
    {
        // Reads the top level of the drop-down, so entries of a submenu are not in the result.
        QStringList captions;
        TMenuItem* items = window->popup_new->Items();
        for (int i = 0; i < items->Count(); ++i)
            captions << items->Items(i)->Caption();
        return captions;
    }
    static QStringList captionsOf(const TMenuItem* parent)
    {
        QStringList captions;
        for (int i = 0; i < parent->Count(); ++i)
            captions << parent->Items(i)->Caption();
        return captions;
    }

    // Declared before the window, so the window, which is constructed with a reference to it, is
    // destroyed first.
    TDAppl appl;
    TZServer* server = nullptr;
    std::unique_ptr<TZMainForm> window;
    // A list and not a map, because the order counts: the first marker contained in the query text
    // decides which rows it gets.
    QList<std::pair<QString, QList<ResultRow>>> canned;
    QStringList failing, queries, scripts;
    int depth = 0;
};

// The expected captions, taken from the same code list that the drop-down uses, with the prefix of
// the lookup set in SetUp. The order of the codes is kept.
QStringList fixedCaptions(bool vudovud)
{
    QStringList captions;
    for (const QString& code : FixedNewActionCodes(vudovud))
        captions << "cap " + code;
    return captions;
}

TEST_F(ToolbarsTest, AUserWithoutPositionsGetsTheFixedItemsAndNoSearchBars)
{
    // Old values are put in first, to show that the procedure resets them: the bar is hidden again
    // and the form names return to their defaults even when no row sets them.
    window->Toolbar_business->SetVisible(true);
    window->BusinessSearchForm = "OLD.FM";
    appl.TasksFormName = "OLD_TASKS.FM";
    prepare();
    EXPECT_EQ(window->btn_new->Caption(), "Start Process");
    EXPECT_EQ(window->btn_new->Hint(), "Allowable Actions");
    // The drop-down starts with an item without a caption, followed by the fixed ones. In a
    // demonstration, the item for changing the user takes this first place.
    EXPECT_EQ(popupCaptions(), QStringList{""} + fixedCaptions(false));
    EXPECT_EQ(FixedNewActionCodes(false).size(), 10);
    TMenuItem* items = window->popup_new->Items();
    for (int i = 0; i < items->Count(); ++i)
        EXPECT_TRUE(static_cast<TCommandMenuItem*>(items->Items(i))->Attention);
    EXPECT_FALSE(window->Toolbar_business->Visible());
    EXPECT_FALSE(window->Toolbar_goods->Visible());
    EXPECT_FALSE(window->Toolbar_doc->Visible());
    EXPECT_EQ(window->BusinessSearchForm, "OV_BUSINESS_SEARCH.FM");
    EXPECT_EQ(window->GoodsSearchForm, "OV_GOODS_SEARCH.FM");
    EXPECT_EQ(appl.TasksFormName, "OV_BPM_JOBS11.FM");
    EXPECT_EQ(appl.MachinePositionCount, 0);
    EXPECT_EQ(depth, 0);

    // A fixed item runs its command with the main session context.
    items->Items(1)->Click();
    // Item 0 is the blank one, so item 1 is the first fixed action. Its command comes from the
    // lookup and is recorded by the script stub.
    EXPECT_EQ(scripts, QStringList{"call OV_MN_MYSEC_NEWTASK()"});
}

TEST_F(ToolbarsTest, PurchaseAndSaleItemsOnlyForApplicationsThatUseThem)
{
    // The switch belongs to the server's state, and it has to be set before the drop-down is
    // prepared.
    server->State<ErpSwitches>().UseVudovud = true;
    prepare();
    const QStringList captions = popupCaptions();
    EXPECT_EQ(captions, QStringList{""} + fixedCaptions(true));
    // The index counts the blank item at 0, so 9 means the ninth fixed code. The extra items are
    // put among the others and not appended, as the unchanged last entry shows.
    EXPECT_EQ(captions.indexOf("cap OV_NEWPURCHORDER2"), 9);
    EXPECT_EQ(captions.last(), "cap OV_NEW_IT_SUPPORT");
}

TEST_F(ToolbarsTest, ActionsAreFiledByTheirFlags)
{
    // The order of these rows matters, because "Unflagged" takes its place from the row before it,
    // "Price List". The rows "Files" and "Reports" carry flags of their own and must not turn up
    // in the three places checked below.
    canned = {{"OV_POS_ACTMAP",
               {action("Approve", "10000", "call A()", "call A1()", "1"), action("Start Trip", "01000", "call T()"),
                action("Start Trip", "01000", "call T()"),  // a second position maps it too
                action("Price List", "00100", "call P()"), action("Unflagged", "00000", "call U()"),
                action("Files", "00010", "call F()"), action("Reports", "00001", "call R()")}}};
    prepare();
    // Two rows map "Start Trip", but it appears once, after the fixed items.
    EXPECT_EQ(popupCaptions(), QStringList{""} + fixedCaptions(false) + QStringList{"Start Trip"});

    TMenuItem* activities = window->ActivitiesItem;
    ASSERT_EQ(activities->Count(), 1);
    auto* approve = dynamic_cast<TCommandMenuItem*>(activities->Items(0));
    ASSERT_NE(approve, nullptr);
    EXPECT_EQ(approve->Command, "call A1()");  // the second command wins when set
    EXPECT_TRUE(approve->Attention);
    // Mirrored under the ACTIVITIES node of the navigation tree.
    ASSERT_EQ(window->ActivitiesNode->Count(), 1);
    // Leads from the tree node back to the menu item it mirrors. Both show the same object, so a
    // click in the tree runs the same command.
    EXPECT_EQ(TZNavBar::ItemOf(window->ActivitiesNode->Item(0)), approve);

    // An information action goes under CATALOGS, not into the tree; a row without flags
    // goes where the row before it went.
    EXPECT_EQ(captionsOf(window->CatalogsItem), QStringList({"Price List", "Unflagged"}));
    // Panel 1 belongs to the second top-level menu, "Views". Its single node is "Catalogs" itself,
    // so the two actions filed there did not reach the tree.
    EXPECT_EQ(window->NavBar->Panels(1)->Tree()->Items()->Count(), 1);

    // Prepared again: the drop-down is rebuilt, nothing is filed twice.
    prepare();
    EXPECT_EQ(popupCaptions().count("Start Trip"), 1);
    EXPECT_EQ(activities->Count(), 1);
    EXPECT_EQ(window->ActivitiesNode->Count(), 1);
    EXPECT_EQ(window->CatalogsItem->Count(), 2);
    EXPECT_EQ(depth, 0);
}

TEST_F(ToolbarsTest, QueriesAreForTheLoggedInUser)
{
    prepare();
    // Checked with ASSERT because the entries are read by index below. Each of the four queries
    // carries the key 42 of the main context as a bare number.
    ASSERT_EQ(queries.size(), 4);
    EXPECT_EQ(queries[0],
              "SELECT OV_ACTMAP.ADESCR, OV_ACTMAP.ACOMMAND, OV_ACTMAP.AATTENTION, OV_POS_ACTMAP.JOB_FLAG, "
              "OV_POS_ACTMAP.INFO_FLAG, \n"
              "OV_POS_ACTMAP.FILES_FLAG, OV_POS_ACTMAP.REP_FLAG, OV_POS_ACTMAP.NEWACT_FLAG, OV_ACTMAP.ACOMMAND1\n"
              "FROM (OV_ACTMAP INNER JOIN OV_POS_ACTMAP ON OV_ACTMAP.OV_ACTMAP = OV_POS_ACTMAP.OV_ACTMAP)\n"
              "INNER JOIN OV_ORGAN ON OV_POS_ACTMAP.OV_POS = OV_ORGAN.OV_POS\n"
              "WHERE (OV_ORGAN.KUSER=42)\n"
              "ORDER BY OV_ACTMAP.ADESCR");
    EXPECT_TRUE(queries[1].contains("WHERE (OV_USER_SUPP.OV_SUPPORTER=42)"));
    EXPECT_TRUE(queries[2].endsWith("WHERE (((OV_ORGAN.KUSER)=42))"));
    EXPECT_TRUE(queries[3].endsWith("WHERE (OV_ORGAN.KUSER=42) AND (OV_POS.IS_MACHINE = '1')"));
}

TEST_F(ToolbarsTest, SupportedUsersDemoUsersToolBarsAndMachinePositions)
{
    appl.DemoApplication = true;
    // Each marker picks the rows for one query. The two tool bar rows stand for a user with two
    // positions, where the first switches on the business bar and the second the goods bar.
    canned = {
        {"NUNAME",
         {{{"UNAME", "maria"}, {"OV_USER", "7"}, {"POS_D", "Sales"}},
          {{"UNAME", "nikos"}, {"OV_USER", "8"}, {"POS_D", "Stores"}}}},
        {"OV_USER_SUPP", {{{"UNAME", "eleni"}}}},
        {"BUSINESS_TOOLBAR",
         {{{"BUSINESS_TOOLBAR", "1"}, {"BUSINESS_FORM", "B1.FM"}, {"GOODS_TOOLBAR", "0"}, {"ALT_TASKS_FORM", "T1.FM"}},
          {{"BUSINESS_TOOLBAR", "0"}, {"BUSINESS_FORM", "B2.FM"}, {"GOODS_TOOLBAR", "1"}, {"GOODS_FORM", ""}}}},
        {"IS_MACHINE", {{{"OV_POS", "3"}}, {{"OV_POS", "5"}}}}};
    prepare();
    TMenuItem* items = window->popup_new->Items();
    // In a demonstration the first item holds a submenu with one entry for each user that can be
    // simulated.
    TMenuItem* demo = items->Items(0);
    EXPECT_EQ(demo->Caption(), "DEMO: Simulate Changing Loggedin User");
    ASSERT_EQ(demo->Count(), 2);
    auto* maria = dynamic_cast<TCommandMenuItem*>(demo->Items(0));
    ASSERT_NE(maria, nullptr);
    EXPECT_EQ(maria->Caption(), "maria / Sales");
    // The key comes from OV_USER and the second argument from POS_D of the same row.
    EXPECT_EQ(maria->Command, R"(call ChangeTerminalUser("7","Sales",1))");
    EXPECT_EQ(maria->ImageIndex(), 24);
    // Both items are made in the same step, so their component names have to be kept apart.
    EXPECT_NE(maria->Name(), demo->Items(1)->Name());
    auto* support = dynamic_cast<TCommandMenuItem*>(items->Items(items->Count() - 1));
    EXPECT_EQ(support->Caption(), "Support for : eleni");
    EXPECT_EQ(support->Command, R"(call SupportUser("eleni"))");

    // Both search bars show; a later row's form wins, an empty one changes nothing.
    EXPECT_TRUE(window->Toolbar_business->Visible());
    EXPECT_TRUE(window->Toolbar_goods->Visible());
    // A bar shows if one of the rows asks for it. The second row names B2.FM but has its business
    // flag at 0, so that form does not count and B1.FM stays.
    EXPECT_EQ(window->BusinessSearchForm, "B1.FM");
    EXPECT_EQ(window->GoodsSearchForm, "OV_GOODS_SEARCH.FM");
    EXPECT_EQ(appl.TasksFormName, "T1.FM");
    EXPECT_EQ(appl.MachinePositionCount, 2);
    EXPECT_EQ(window->MachinePositions, QStringList({"3", "5"}));
}

TEST_F(ToolbarsTest, ADemonstrationShowsItsHowToListWhoseLinksPlayOrListRecordings)
{
    prepare();
    EXPECT_EQ(window->FindComponent(u"HowToList"), nullptr) << "only a demonstration has the list";
    appl.DemoApplication = true;
    prepare();
    prepare();  // shown again, the list is replaced
    // Counted by hand because FindComponent returns one match and would not reveal a second list
    // left over from the earlier call.
    int lists = 0;
    for (int i = 0; i < window->ComponentCount(); ++i)
        lists += window->Components(i)->Name() == u"HowToList" ? 1 : 0;
    EXPECT_EQ(lists, 1);
    auto* list = dynamic_cast<TPanel*>(window->FindComponent(u"HowToList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Visible());
    QStringList lines;
    TLabel* more = nullptr;
    for (int i = 0; i < list->ControlCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(list->Controls(i))) {
            lines << label->Caption();
            // Overwritten by each label, so after the loop it is the last one, "See More...".
            more = label;
        }
    EXPECT_EQ(lines, (QStringList{"How to do list", "Assign a new Task to me or another Associate",
                                  "Activities that I am assigned", "Requests that I have started (Process Owner)",
                                  "Assign Tasks to more than one Associate and Track them",
                                  "See the Organization Chart", "See More..."}));
    more->OnClick(more);
    EXPECT_EQ(scripts.value(scripts.size() - 1),
              R"(call OpenFormTop("ptBrowse","OV_DEMOREC_B.FM","QRY.DATA","ALL_MODE"))");
    // Beside the forms' pages, not over them; put away, it gives the pages their room back.
    EXPECT_EQ(list->Parent(), window->MPanel);
    EXPECT_LE(window->Pager->Left() + window->Pager->Width(), list->Left());
    EXPECT_GE(window->Pager->Width(), list->Width()) << "the pages keep most of the area";
    TButton* close = nullptr;
    for (int i = 0; i < list->ControlCount(); ++i) {
        TControl* line = list->Controls(i);
        EXPECT_LE(line->Left() + line->Width(), list->Width()) << "the links are wrapped to the list";
        if (dynamic_cast<TLabel*>(line)) {
            EXPECT_GE(line->Width(), list->Width() / 2) << "and not squeezed into a sliver";
        }
        // Keeps the first button found while the loop goes on checking the widths of the remaining
        // controls.
        close = close ? close : dynamic_cast<TButton*>(line);
    }
    ASSERT_NE(close, nullptr);
    // Measured before the list is closed, so that the growth can be compared: the right edge of
    // the pages must move by exactly the width of the list.
    const int pagesRight = window->Pager->Left() + window->Pager->Width();
    close->OnClick(close);
    EXPECT_FALSE(list->Visible());
    EXPECT_EQ(window->Pager->Left() + window->Pager->Width(), pagesRight + list->Width());
    EXPECT_EQ(HowToLinks("CUSTOMERCOMPLAINTS").first().Text, "Start a new Customer Complaint");
    EXPECT_EQ(HowToLinks("OTHER").size(), 1) << "another demonstration type lists only See More";
}

TEST_F(ToolbarsTest, SomeFailuresEndOnlyTheirStepOthersEndTheProcedure)
{
    canned = {{"OV_POS_ACTMAP", {action("Approve", "10000")}},
              {"BUSINESS_TOOLBAR", {{{"BUSINESS_TOOLBAR", "1"}}}},
              {"OV_USER_SUPP", {}},
              {"IS_MACHINE", {{{"OV_POS", "3"}}}}};
    failing = {"OV_POS_ACTMAP", "BUSINESS_TOOLBAR"};
    EXPECT_NO_THROW(prepare());
    // The canned rows would have filed "Approve" and shown the business bar. Neither happens,
    // because both queries throw, and the procedure swallows these two errors.
    EXPECT_EQ(window->ActivitiesItem->Count(), 0);
    EXPECT_FALSE(window->Toolbar_business->Visible());
    EXPECT_EQ(appl.MachinePositionCount, 1);  // the later step still ran

    failing = {"OV_USER_SUPP"};
    // A failure in the query for the supported users is passed on to the caller instead.
    EXPECT_THROW(prepare(), Exception);
    EXPECT_EQ(depth, 0);  // the bracket is closed all the same
}

TEST_F(ToolbarsTest, DocumentSearchShowsOnlyForExactlyTrue)
{
    // The comparison is case-sensitive. The passes share one window, so the second also shows that
    // a bar made visible by "TRUE" is hidden again.
    for (const auto& [value, shown] : {std::pair{"TRUE", true}, {"true", false}, {"", false}}) {
        auto parameters = std::make_shared<TZParameters>();
        ParameterRows rows(value);
        parameters->Load(rows, "admin");
        // A new parameter set is loaded completely before the server gets it, and the next
        // prepare() reads the value from there.
        server->Parameters.Set(parameters);
        prepare();
        EXPECT_EQ(window->Toolbar_doc->Visible(), shown) << value;
    }
}

}  // namespace
}  // namespace zentra
