/*
 * Fills the main window's menu of new actions, its activities and catalogs menus and its tool bars
 * from the database, for the user whose key the main context holds. RegisterToolbars installs the
 * entry point, and PrepareToolbars runs the steps in a fixed order while redrawing is held back.
 * The steps share one Builder, which runs the queries, translates captions and makes the menu
 * items. The fixed entries go into the menu first, because the action map step compares captions
 * with what is already there. Some steps may fail without stopping the rest; a failure in the
 * others reaches the caller.
 */
#include "shell/tool_bars.h"

#include "application/appl.h"
#include "core/command_text.h"
#include "core/config/erp_switches.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "shell/how_to_list.h"
#include "shell/main_form.h"
#include "shell/main_form_menu_item.h"
#include "shell/main_pagers.h"
#include "shell/nav_bar.h"

namespace zentra {

namespace {

// The left joins keep users who hold no position. A user with two positions gives two rows, and so
// two entries in the demo menu.
QStringList demoUsersSql()
{
    return {QStringLiteral("SELECT OV_USER.NUNAME, OV_USER.UNAME, OV_USER.OV_USER, OV_POS.POS_D, OV_POS.IS_DEP"),
            QStringLiteral("FROM (OV_USER LEFT JOIN OV_ORGAN ON OV_USER.OV_USER = OV_ORGAN.KUSER) LEFT JOIN OV_POS ON "
                           "OV_ORGAN.OV_POS = OV_POS.OV_POS"),
            QStringLiteral("ORDER BY OV_USER.UNAME, OV_POS.POS_D")};
}

// A user whose positions share an action gets a row for each of them; fileActions drops the
// repeats by caption. The sort uses the stored description, not its translation, and also decides
// which row a row without flags follows.
QStringList actionMapSql(const QString& user)
{
    return {
        QStringLiteral("SELECT OV_ACTMAP.ADESCR, OV_ACTMAP.ACOMMAND, OV_ACTMAP.AATTENTION, OV_POS_ACTMAP.JOB_FLAG, "
                       "OV_POS_ACTMAP.INFO_FLAG, "),
        QStringLiteral(
            "OV_POS_ACTMAP.FILES_FLAG, OV_POS_ACTMAP.REP_FLAG, OV_POS_ACTMAP.NEWACT_FLAG, OV_ACTMAP.ACOMMAND1"),
        QStringLiteral("FROM (OV_ACTMAP INNER JOIN OV_POS_ACTMAP ON OV_ACTMAP.OV_ACTMAP = OV_POS_ACTMAP.OV_ACTMAP)"),
        QStringLiteral("INNER JOIN OV_ORGAN ON OV_POS_ACTMAP.OV_POS = OV_ORGAN.OV_POS"),
        QStringLiteral("WHERE (OV_ORGAN.KUSER=") + user + QStringLiteral(")"),
        QStringLiteral("ORDER BY OV_ACTMAP.ADESCR")};
}

// Nothing is selected from OV_USER_1: that join only leaves out rows whose supporter has no entry
// in OV_USER.
QStringList supportedUsersSql(const QString& user)
{
    return {QStringLiteral("SELECT OV_USER.UNAME, OV_USER_SUPP.ISVIEWER, OV_USER_SUPP.ISEDITOR,"),
            QStringLiteral("OV_USER_SUPP.ISCONTROLER, OV_USER_SUPP.OV_SUPPORTER"),
            QStringLiteral("FROM (OV_USER INNER JOIN OV_USER_SUPP ON OV_USER.OV_USER = OV_USER_SUPP.OV_USER)"),
            QStringLiteral("INNER JOIN OV_USER AS OV_USER_1 ON OV_USER_SUPP.OV_SUPPORTER = OV_USER_1.OV_USER"),
            QStringLiteral("WHERE (OV_USER_SUPP.OV_SUPPORTER=") + user + QStringLiteral(")"),
            QStringLiteral("ORDER BY OV_USER.UNAME")};
}

// Returns one row per position of the user, in no set order; chooseToolBars merges them.
QStringList toolBarsSql(const QString& user)
{
    return {QStringLiteral("SELECT OV_POS.BUSINESS_TOOLBAR, OV_POS.BUSINESS_FORM,"),
            QStringLiteral("OV_POS.GOODS_TOOLBAR, OV_POS.GOODS_FORM, OV_POS.ALT_TASKS_FORM"),
            QStringLiteral("FROM OV_ORGAN INNER JOIN OV_POS ON OV_ORGAN.OV_POS = OV_POS.OV_POS"),
            QStringLiteral("WHERE (((OV_ORGAN.KUSER)=") + user + QStringLiteral("))")};
}

QStringList machinePositionsSql(const QString& user)
{
    return {QStringLiteral("SELECT OV_POS.OV_POS"),
            QStringLiteral("FROM OV_ORGAN INNER JOIN OV_POS ON OV_ORGAN.OV_POS = OV_POS.OV_POS"),
            QStringLiteral("WHERE (OV_ORGAN.KUSER=") + user + QStringLiteral(") AND (OV_POS.IS_MACHINE = '1')")};
}

// One run of the procedure: the window, the translations and the item factory.
class Builder {
public:
    Builder(TDAppl& appl, TZMainForm& window, TZThread& context)
        : m_appl(appl), m_window(window), m_context(context), m_click(CommandItemClick(appl))
    {}

    QString tr(const QString& text) const { return TranslateText(&m_context, text); }

    QList<ResultRow> select(const QStringList& sql) const
    {
        // Where this ends up depends on the step: inside swallowing it ends that step alone, while
        // from fillNewMenu or fillSupportedUsers it leaves PrepareToolbars.
        if (!m_appl.Services.SelectRows || !m_appl.MainContext)
            throw Exception(QStringLiteral("PrepareToolbars: the database is not available"));
        return m_appl.Services.SelectRows(*m_appl.MainContext, sql);
    }

    // The item is created with the window as its owner but belongs to no menu yet, so the caller
    // has to add it. The caption is used as given; callers translate it beforehand.
    TCommandMenuItem* item(const QString& caption, const QString& command, bool attention)
    {
        auto* made = new TCommandMenuItem(&m_window);
        made->SetCaption(caption);
        made->Command = command;
        made->Attention = attention;
        made->OnClick = m_click;
        return made;
    }

    // An item of the action map: the translated description, the second command when set.
    TCommandMenuItem* actionItem(const ResultRow& row)
    {
        const QString second = row.value(QStringLiteral("ACOMMAND1"));
        return item(tr(row.value(QStringLiteral("ADESCR"))),
                    second.isEmpty() ? row.value(QStringLiteral("ACOMMAND")) : second,
                    row.value(QStringLiteral("AATTENTION")) == QLatin1String("1"));
    }

    // Each caption is translated again before the comparison, so an item that still carries its
    // code matches too. Only direct children are looked at, not submenus.
    bool holdsCaption(const TMenuItem* parent, const QString& translated) const
    {
        for (int i = 0; i < parent->Count(); ++i)
            if (tr(parent->Items(i)->Caption()) == translated)
                return true;
        return false;
    }

    // These are references, so a Builder must not outlive the PrepareToolbars call that made it.
    TDAppl& m_appl;
    TZMainForm& m_window;
    TZThread& m_context;
    TNotifyEvent m_click;
};

// Only the exact text "1" counts as set; "0", "TRUE" or an empty value does not.
bool flag(const ResultRow& row, const char* name)
{
    return row.value(QString::fromLatin1(name)) == QLatin1String("1");
}

void fillNewMenu(Builder& b, TMenuItem* popup)
{
    TDAppl& appl = b.m_appl;
    // This entry is added in either mode; only the demo application gives it a caption and a
    // submenu of users.
    TCommandMenuItem* first = b.item(QString(), QString(), true);
    popup->Add(first);
    if (appl.DemoApplication) {
        first->SetCaption(b.tr(QStringLiteral("DEMO: Simulate Changing Loggedin User")));
        // Runs on across the rows and is not reset. If m1 and m2 are taken, the first user becomes
        // m3 and the search for the next one starts at m4.
        int n = 0;
        for (const ResultRow& row : b.select(demoUsersSql())) {
            const QString position = row.value(QStringLiteral("POS_D"));
            TCommandMenuItem* user =
                b.item(row.value(QStringLiteral("UNAME")) + QStringLiteral(" / ") + position,
                       // Names from the database go in as literals: a name never adds a statement.
                       QStringLiteral("call ChangeTerminalUser(") + ScriptLiteral(row.value(QStringLiteral("OV_USER")))
                           + QLatin1Char(',') + ScriptLiteral(position) + QStringLiteral(",1)"),
                       false);
            // A unique name among the window's components.
            while (b.m_window.FindComponent(QStringLiteral("m%1").arg(++n)))
                ;
            user->SetName(QStringLiteral("m%1").arg(n));
            user->SetImageIndex(24);
            first->Add(user);
        }
    }
    const TZServer* application = b.m_context.Application;
    // Without an application object the switch counts as off, and the short list is used.
    for (const QString& code : FixedNewActionCodes(application && application->State<ErpSwitches>().UseVudovud)) {
        const MenuAction action = b.m_window.LookupMenuAction ? b.m_window.LookupMenuAction(code) : MenuAction{};
        popup->Add(b.item(b.tr(action.Caption), action.Command, true));
    }
}

// Sorts the rows of the action map into menus. The two targets live outside the loop and carry
// over: with rows A (JOB_FLAG), B (no flag), C (INFO_FLAG) and D (FILES_FLAG), A and B go to the
// activities menu and tree, C to the catalogs menu only, and D nowhere. The flags are tested in
// order, so JOB_FLAG wins when several are set.
void fileActions(Builder& b, TMenuItem* popup)
{
    TZMainForm& w = b.m_window;
    // Both start empty, so rows without a flag at the very beginning are skipped.
    TMenuItem* menuTarget = nullptr;
    TTreeNode* treeTarget = nullptr;
    for (const ResultRow& row : b.select(actionMapSql(b.m_appl.MainContext->UserKey))) {
        const QString translated = b.tr(row.value(QStringLiteral("ADESCR")));
        if (flag(row, "JOB_FLAG")) {
            menuTarget = w.ActivitiesItem;
            treeTarget = w.ActivitiesNode;
        } else if (flag(row, "NEWACT_FLAG")) {
            if (!b.holdsCaption(popup, translated))
                popup->Add(b.actionItem(row));
            // The row is finished here. Clearing the targets makes the check below skip it, along
            // with any rows without a flag that follow.
            menuTarget = nullptr;
            treeTarget = nullptr;
        } else if (flag(row, "INFO_FLAG")) {
            menuTarget = w.CatalogsItem;
            treeTarget = nullptr;
        } else if (flag(row, "FILES_FLAG") || flag(row, "REP_FLAG")) {
            menuTarget = nullptr;
            treeTarget = nullptr;
        }
        // A row without any flag goes where the row before it went.
        if (!menuTarget || b.holdsCaption(menuTarget, translated))
            continue;
        // The same item object goes into the menu and, for activities, to the navigation bar, so
        // both places run the same command.
        TCommandMenuItem* action = b.actionItem(row);
        menuTarget->Add(action);
        if (treeTarget)
            w.NavBar->AddNode(treeTarget->TreeView(), action, treeTarget);
    }
}

// Adds one entry per supported user at the end of the menu, after the fixed and the action map
// entries. No caption check is made here.
void fillSupportedUsers(Builder& b, TMenuItem* popup)
{
    for (const ResultRow& row : b.select(supportedUsersSql(b.m_appl.MainContext->UserKey))) {
        const QString user = row.value(QStringLiteral("UNAME"));
        popup->Add(b.item(b.tr(QStringLiteral("Support for")) + QStringLiteral(" : ") + user,
                          CallCommandText(QStringLiteral("SupportUser"), {user}), false));
    }
}

void chooseToolBars(Builder& b)
{
    TZMainForm& w = b.m_window;
    // The defaults are set before the query, so with a failed query or no rows both bars stay
    // hidden and the standard forms apply.
    w.Toolbar_business->SetVisible(false);
    w.Toolbar_goods->SetVisible(false);
    w.BusinessSearchForm = QStringLiteral("OV_BUSINESS_SEARCH.FM");
    w.GoodsSearchForm = QStringLiteral("OV_GOODS_SEARCH.FM");
    b.m_appl.TasksFormName = QStringLiteral("OV_BPM_JOBS11.FM");
    // The rows add up: a bar shows as soon as one position asks for it, and the last non-empty
    // form name wins. For example, a row with the flag and no form followed by one with the flag
    // and "A.FM" gives "A.FM".
    for (const ResultRow& row : b.select(toolBarsSql(b.m_appl.MainContext->UserKey))) {
        if (flag(row, "BUSINESS_TOOLBAR")) {
            w.Toolbar_business->SetAlign(alLeft);
            w.Toolbar_business->SetVisible(true);
            if (const QString form = row.value(QStringLiteral("BUSINESS_FORM")); !form.isEmpty())
                w.BusinessSearchForm = form;
        }
        if (flag(row, "GOODS_TOOLBAR")) {
            w.Toolbar_goods->SetAlign(alLeft);
            w.Toolbar_goods->SetVisible(true);
            if (const QString form = row.value(QStringLiteral("GOODS_FORM")); !form.isEmpty())
                w.GoodsSearchForm = form;
        }
        // Unlike the two search forms, this name needs no flag to take effect.
        if (const QString form = row.value(QStringLiteral("ALT_TASKS_FORM")); !form.isEmpty())
            b.m_appl.TasksFormName = form;
    }
}

void findMachinePositions(Builder& b)
{
    // Both are reset before the query, so a failure leaves no positions from an earlier run. The
    // count is then updated along with the list.
    b.m_appl.MachinePositionCount = 0;
    b.m_window.MachinePositions.clear();
    for (const ResultRow& row : b.select(machinePositionsSql(b.m_appl.MainContext->UserKey))) {
        b.m_window.MachinePositions << row.value(QStringLiteral("OV_POS"));
        b.m_appl.MachinePositionCount = int(b.m_window.MachinePositions.size());
    }
}

// Runs a step whose failure only ends that step.
template <class F>
void swallowing(TDAppl& appl, const char* step, F f)
{
    // Nothing is rolled back: what the step did before it failed stays in place. The failure is
    // traced only when DebugLog is on.
    try {
        f();
    } catch (...) {
        if (appl.DebugLog)
            appl.WriteTrace(QStringLiteral("PrepareToolbars: ") + QLatin1String(step) + QStringLiteral(" failed"));
    }
}

}  // namespace

// The order of the codes is the order of the menu entries. The list holds 10 codes, or 13 with the
// switch on, the extra three standing before the last two.
QStringList FixedNewActionCodes(bool useVudovud)
{
    QStringList codes{"OV_MN_MYSEC_NEWTASK", "OV_COMPOSE_MAIL", "OV_MN_MYSEC_NEWCHAT", "OV_NEWPROJECT",
                      "OV_ASSIGN_TASK",      "OV_ASSIGN_TASKS", "OV_NEW_MEETING",      "OV_NEW_DATACOLLECTOR"};
    if (useVudovud)
        codes << "OV_NEWPURCHORDER2"
              << "OV_NEWSALEOFFER1"
              << "OV_NEWSALEORDER1";
    codes << "OV_NEWTECHPROBLEM"
          << "OV_NEW_IT_SUPPORT";
    return codes;
}

void PrepareToolbars(TDAppl& appl, TZMainForm& window, TZThread& context)
{
    TZPagers* pagers = window.Pagers();
    // Suspends and resumes redrawing, through the service when one is installed and otherwise
    // through the pagers. Every call with true needs a matching call with false.
    auto bracket = [&](bool begin) {
        if (appl.Services.ScreenUpdate)
            appl.Services.ScreenUpdate(appl, begin);
        else
            pagers->LockMainFormRedraw(begin);
    };
    bracket(true);
    try {
        Builder b(appl, window, context);
        window.btn_new->SetCaption(b.tr(QStringLiteral("Start Process")));
        window.btn_new->SetHint(b.tr(QStringLiteral("Allowable Actions")));
        TMenuItem* popup = window.popup_new->Items();
        // Emptied first, so that a repeated run does not pile up entries.
        popup->Clear();
        fillNewMenu(b, popup);
        // Has to come after fillNewMenu: an action already among the fixed entries is recognised
        // by its caption and not added twice.
        swallowing(appl, "the action map", [&] { fileActions(b, popup); });
        fillSupportedUsers(b, popup);
        swallowing(appl, "the tool bars", [&] { chooseToolBars(b); });
        swallowing(appl, "the machine positions", [&] { findMachinePositions(b); });
        window.Toolbar_doc->SetVisible(GetAppParam(context.Application, QStringLiteral("OV_USEDOCSEARCH"))
                                       == QLatin1String("TRUE"));
        TZPagers::StyleGlowButtons(window.Toolbar);
    } catch (...) {
        // Redrawing is resumed before the exception goes on; otherwise the window would stay
        // locked.
        bracket(false);
        throw;
    }
    bracket(false);
    // Runs only once redrawing is back on, and its failure cannot undo the finished menus.
    if (appl.DemoApplication)
        swallowing(appl, "the how-to list", [&] { ShowHowToList(appl, window); });
}

void RegisterToolbars(TDAppl& appl)
{
    // The hook works on the application passed to it. It does nothing when the main form is absent
    // or of another type, or when there is no main context, whose user key the queries read.
    appl.Services.PrepareToolbars = [](TDAppl& owner) {
        auto* window = dynamic_cast<TZMainForm*>(owner.MainForm.get());
        if (window && owner.MainContext)
            PrepareToolbars(owner, *window, *owner.MainContext);
    };
}

}  // namespace zentra
