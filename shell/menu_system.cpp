/*
 * Adds the built-in part of the main menu around the items that are already there. Action entries
 * take their caption and command from the action map by code, while fixed entries have both
 * written here. They are all made by Builder::make, which gives every item the same click handler,
 * so what an item does depends on its Command alone. The session's flags decide which entries are
 * created at all, and nothing is made and then hidden, so a changed right needs a new menu. Within
 * a parent the order of the calls is the order of the items.
 */
#include "shell/menu_system.h"

#include "core/menus/menu_item.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"

namespace zentra {

namespace {

// Makes the items for the functions below. It keeps references to the action map, the translator
// and the click handler, not copies, so these must outlive it; it therefore lives only inside one
// AddSystemMenu call. The items get the owner passed in and are not deleted by the builder.
class Builder {
public:
    Builder(TComponent* owner, const ActionMap& actions, const std::function<QString(const QString&)>& translate,
            const TNotifyEvent& click)
        : m_owner(owner), m_actions(actions), m_translate(translate), m_click(click)
    {}

    TMenuItem1* make(TMenuItem* parent, const QString& caption, const QString& command, int image)
    {
        auto* item = new TMenuItem1(m_owner);
        item->SetCaption(caption);
        item->Command = command;
        item->OnClick = m_click;
        // Image 0 is a real picture, used by "My Workspace"; only a negative number means none.
        // The same number serves the small and the large image.
        if (image >= 0) {
            item->SetImageIndex(image);
            item->LargeImage = image;
        }
        // Without a parent the item belongs to no menu yet and the caller has to place it, as
        // AddSystemMenu does with the workspace.
        if (parent)
            parent->Add(item);
        return item;
    }

    TMenuItem1* action(TMenuItem* parent, const char* code, int image = -1, const char* name = nullptr)
    {
        const QString c = QString::fromLatin1(code);
        const QString caption = m_translate(m_actions.Description(c));
        // The caption goes into a quoted script string, so its own quotes are taken out, or they
        // would end the string early: Stock "A" without a command gives call message("Stock A is
        // not available in this application"). If the caption is empty too, as with an empty
        // action map, the command stays as it is.
        QString command = m_actions.Command(c);
        // An item the application gives no command would do nothing when chosen: it says
        // so instead of leaving the user to wonder.
        if (command.trimmed().isEmpty() && !caption.isEmpty())
            command = QStringLiteral("call message(\"%1 is not available in this application\")")
                          .arg(QString(caption).remove(QLatin1Char('"')));
        TMenuItem1* item = make(parent, caption, command, image);
        if (name)
            item->SetName(QString::fromLatin1(name));
        return item;
    }

    // One image serves the whole list. An entry with its own image or name needs a call of
    // action(), which is why the lists below are split at such entries.
    void actions(TMenuItem* parent, std::initializer_list<const char*> codes, int image = -1)
    {
        for (const char* code : codes)
            action(parent, code, image);
    }

    // A heading for a submenu: it has no command of its own. With translated false the caption is
    // shown just as it is written here.
    TMenuItem1* group(TMenuItem* parent, const char* caption, int image = -1, bool translated = true)
    {
        const QString text = QString::fromLatin1(caption);
        return make(parent, translated ? m_translate(text) : text, QString(), image);
    }

    // The caption is used as it comes. A caller that wants it translated passes it through tr()
    // first, as "Installation Parameters" does.
    TMenuItem1* fixed(TMenuItem* parent, const QString& caption, const QString& command, const char* shortcut = nullptr)
    {
        TMenuItem1* item = make(parent, caption, command, -1);
        if (shortcut)
            item->SetShortcutText(QString::fromLatin1(shortcut));
        return item;
    }

    QString tr(const char* text) const { return m_translate(QString::fromLatin1(text)); }

private:
    TComponent* m_owner;
    const ActionMap& m_actions;
    const std::function<QString(const QString&)>& m_translate;
    const TNotifyEvent& m_click;
};

void fillWorkspace(Builder& b, TMenuItem* ws, const SystemMenuSession& s)
{
    // The whole panel hangs on this one right; without it not even an empty group is made.
    if (s.CeoDashboard) {
        TMenuItem1* cpo = b.group(ws, "CPO Control Panel", 2);
        b.actions(cpo, {"OV_Follow Up", "OV_Active Tasks", "OV_Finished Tasks", "OV_All Procedues",
                        "OV_All Activities and Infos", "OV_CPO Dashboard", "OV_BOTTLENECK_DASH", "OV_CLOSEDACTIVPERF",
                        "OV_OPENACTIVITIESDISTR", "OV_Assosiates", "MN_SYS_ORGANOGRAMME_RUN"});
        // Made on its own because its caption is changed afterwards, and between the two lists to
        // keep its place. The suffix is joined without a space: "Delayed Jobs" would become
        // "Delayed Jobs(Finished)". The command is already set by then, so a "not available"
        // message names the entry without the suffix.
        TMenuItem1* delayed = b.action(cpo, "OV_Delayed Jobs");
        delayed->SetCaption(delayed->Caption() + b.tr("(Finished)"));
        b.actions(cpo, {"OV_Scheduled Activities", "OV_Scheduled Activities Performance", "OV_Follow Up Setup",
                        "OV_DATAUPDATELOG", "OV_BSC_EXPERT"});
    }
    // A department head who also has the panel above gets this entry twice, once inside the panel
    // and once directly in the workspace.
    if (s.DepartmentHead)
        b.action(ws, "MN_SYS_ORGANOGRAMME_RUN");
    b.action(ws, "OV_MN_MYSEC_TASKS", 2, "ACTIVITIES");
    b.action(ws, "OV_MN_MYSEC_OLD_TASKS", 2);
    b.action(ws, "OV_MN_MYSEC_INFOS", 2, "INFOS");
    // The image is given to the group and again to the list, since entries do not take over their
    // group's image.
    TMenuItem1* mail = b.group(ws, "Mail", 6);
    b.actions(mail,
              {"OV_MN_MYSEC_MAIL_INBOX", "OV_MN_MYSEC_MAIL_BOUNCED", "OV_MN_MYSEC_MAIL_SEND", "OV_MN_MYSEC_MAIL_DRAFT",
               "OV_MN_MYSEC_MAIL_JUNK"},
              6);
    b.action(ws, "OV_MN_MYSEC_REQUESTS", 2);
    b.action(ws, "OV_MN_MYSEC_CONTACTS", 21);
    b.action(ws, "OV_MN_MYSEC_BUSINESSES", 24);
    b.actions(ws, {"OV_MN_MYSEC_PRODUCTS", "OV_MN_MYSEC_EQUIPMENT", "OV_MN_MYSEC_ASSETS", "OV_MN_MYSEC_CONTRACTS"}, 21);
    // Tested here and not at the end, so that the entry keeps its place between the contracts and
    // the KPIs.
    if (s.UseErp)
        b.action(ws, "OV_MN_MYSEC_SECURITIES", 21);
    b.action(ws, "OV_MN_MYSEC_KPIS", 24);
    b.action(ws, "OV_MN_MYSEC_MYSTATUS", 4);
    b.action(ws, "OV_Exit");
}

void fillSystem(Builder& b, TMenuItem* sys, const SystemMenuSession& s)
{
    b.actions(sys,
              {"OV_MN_SYS_ASSOSSIATES", "MN_SYS_ORGANOGRAMME_SETUP", "OV_MN_SYS_POSITIONS", "OV_MN_SYS_ORGAN_UNIT"});
    // Without ERP these two groups are missing as a whole. The single ERP entries under "Goods"
    // and "Processes" further down are tested on their own, because their groups exist in either
    // case.
    if (s.UseErp) {
        b.actions(b.group(sys, "ERP Setup"),
                  {"OV_MN_SYS_COMPANY", "OV_MN_SYS_ACCOUNT_YEAR", "OV_MN_SYS_JOURNAL", "OV_MN_SYS_T_EVENT",
                   "OV_MN_SYS_T_PAYMENT", "OV_MN_SYS_TK_GOOD", "OV_MN_SYS_T_GOOD", "OV_MN_SYS_WAREHOUSE",
                   "OV_MN_SYS_COVER_STAGES", "OV_MN_SYS_COVER_METHS", "OV_MN_SYS_COVER_SCEN"});
        b.actions(b.group(sys, "ERP Entities"),
                  {"OV_MN_SYS_ACCOUNTS", "OV_MN_SYS_ACCOUNTMOVES", "OV_MN_SYS_PROD_RECIPIES", "OV_MN_SYS_EQUIP_SETUP",
                   "OV_MN_SYS_PRODORDERS", "OV_MN_SYS_GOODMOVES", "OV_MN_SYS_SALES0", "OV_MN_SYS_PURCHASES0",
                   "OV_MN_SYS_SALES", "OV_MN_SYS_PURCHASES", "OV_MN_SYS_SALEPAYMENTS", "OV_MN_SYS_PURCHASEPAYMENTS"});
    }
    b.actions(sys, {"OV_MN_SYS_PROCEDURES", "OV_MN_SYS_ACTIVITIES", "OV_MN_SYS_ACTIVHELP", "OV_MN_SYS_ACTIVHELPCHECK",
                    "OV_Scheduled Activities Standards", "OV_MN_SYS_SCHEDULERS", "OV_MN_SYS_APPLYFORORVO"});
    b.action(sys, "OV_MN_SYS_BUSINESSES", 24);
    b.action(sys, "OV_MN_SYS_CONTACTS", 21);
    b.actions(sys, {"OV_MN_SYS_PROJECTS", "OV_MN_SYS_CATEGORIES"});
    b.actions(b.group(sys, "Topology"), {"OV_MN_SYS_SETUPTOPO", "OV_MN_SYS_VIEWTOPO"});
    b.actions(sys, {"OV_MN_SYS_ALLCHATS", "OV_MN_SYS_DOCUMENTS"});
    b.actions(b.group(sys, "Data Collectors"), {"OV_MN_SYS_DATACOLLECTTYPE", "OV_MN_SYS_DATACOLLECTORS"});
    // Kept in a variable, unlike the groups filled in one call, because the ERP entry is added to
    // it afterwards.
    TMenuItem1* goods = b.group(sys, "Goods");
    b.actions(goods,
              {"OV_MN_SYS_ALLPRODUCTS", "OV_MN_SYS_ALLASSETS", "OV_MN_SYS_ALLEQUIPMENTS", "OV_MN_SYS_ALLCONTRACTS"});
    if (s.UseErp)
        b.action(goods, "OV_MN_SYS_ALLSECURITIES");
    b.actions(b.group(sys, "Resources"),
              {"OV_MN_SYS_RESOURCES_LIST", "OV_MN_SYS_RESOURCE_GROUPS", "OV_MN_SYS_RESOURCES_COST"});
    TMenuItem1* processes = b.group(sys, "Processes");
    // The ERP entries come first in this group, so they are added before the common ones.
    if (s.UseErp)
        b.actions(processes, {"OV_MN_SYS_SALEORDERS", "OV_MN_SYS_PURORDERS"});
    b.actions(processes, {"OV_MN_SYS_COMPLAINTS", "OV_MN_SYS_PREV_CORR", "OV_MN_SYS_MEETINGS"});
    b.actions(b.group(sys, "Costing"),
              {"OV_MN_SYS_COST_ACTIVITIES", "OV_MN_SYS_COST_PROCESSES", "OV_MN_SYS_COST_ENTITIES"});
    b.actions(b.group(sys, "Mail"), {"OV_MN_SYS_MAILPOP3", "OV_MN_SYS_MAILPROT", "OV_MN_SYS_ALLMAIL",
                                     "OV_MN_SYS_ALLMAILBOUNCED", "OV_MN_SYS_MAILADDRESS", "OV_MN_SYS_ALLMAILDUPL"});
    b.actions(sys, {"OV_MN_SYS_MESSAGES", "OV_MN_SYS_SYSTEMMETRICS", "OV_MN_SYS_CP_METRICS", "OV_MN_SYS_PARAM",
                    "OV_MN_SYS_UMESSAGE", "OV_MN_SYS_BROADCAST", "OV_MN_SYS_TERMINATEALL"});
}

// The developer's tools.
void fillDeveloper(Builder& b, TMenuItem* developer)
{
    // The tag is set here because the caller passes the new group straight in and keeps no pointer
    // to it.
    developer->SetTag(kSystemMenuTag);
    // MenuExec takes one of the design menus' item codes; 11001 for the form designer below is
    // another.
    b.fixed(developer, QStringLiteral("Form Configuration"), QStringLiteral("call MenuExec(11106)"));
    // Three of the recording entries have a key: Ctrl+1 starts recording, Ctrl+2 stops it and
    // Ctrl+3 stops playback. Playing and saving are reached through the menu only.
    b.fixed(developer, QStringLiteral("Record the Screen"), QStringLiteral("call Recording(\"START\",\"\")"), "Ctrl+1");
    b.fixed(developer, QStringLiteral("Stop Recording"), QStringLiteral("call Recording(\"STOP\",\"\")"), "Ctrl+2");
    b.fixed(developer, QStringLiteral("Play a Recording"), QStringLiteral("call Recording(\"PLAYBACK\",\"\")"));
    b.fixed(developer, QStringLiteral("Stop Playback"), QStringLiteral("call Recording(\"STOPPLAYBACK\",\"\")"),
            "Ctrl+3");
    b.fixed(developer, QStringLiteral("Save a Recording"), QStringLiteral("call Recording(\"SAVE\",\"\")"));
    b.fixed(developer, QStringLiteral("-"), QString());
    b.fixed(developer, QStringLiteral("Control Panel"), QStringLiteral("call show_developer()"));
    b.fixed(developer, QStringLiteral("Code Editor"), QStringLiteral("call OpenCodeEditor(\"\")"));
    b.fixed(developer, QStringLiteral("Database Manager"),
            QStringLiteral("call OpenDatabaseManager(\"OPEN_DEVELOPER\")"));
    b.fixed(developer, QStringLiteral("Library Utilities"), QStringLiteral("call OpenLibraryUtilities()"));
    b.fixed(developer, QStringLiteral("Form Designer"), QStringLiteral("call MenuExec(11001)"));
    b.fixed(developer, QStringLiteral("Menu Designer"), QStringLiteral("call design_menu()"));
    b.fixed(developer, QStringLiteral("SQL Executor"), QStringLiteral("call ExecuteQuery()"));
    b.fixed(developer, QStringLiteral("Browsing Form Wizard"), QStringLiteral("call NewBrowseForm()"));
    b.fixed(developer, QStringLiteral("Editing Form Wizard"), QStringLiteral("call NewEditForm()"));
    b.fixed(developer, QStringLiteral("Report Wizard"), QStringLiteral("call NewReportForm()"));
    b.fixed(developer, QStringLiteral("Application Parameters"), QStringLiteral("call design_appl()"));
}

}  // namespace

void AddSystemMenu(TMainMenu& menu, TComponent* owner, const SystemMenuSession& s, const ActionMap& actions,
                   const std::function<QString(const QString&)>& translate, const TNotifyEvent& click)
{
    // Without a user interface the menu is left as it came, with the file's items alone.
    if (!s.Gui)
        return;
    Builder b(owner, actions, translate, click);
    TMenuItem* root = menu.Items();

    // Made without a parent because group() would append it, while the workspace has to stand
    // before the file's items. With file items A and B, an administrator who is also a developer
    // gets My Workspace, A, B, Views, System, Windows, Help and Developer, with Help left out in a
    // demo application.
    TMenuItem1* workspace = b.group(nullptr, "My Workspace", 0);
    workspace->SetTag(kSystemMenuTag);
    root->Insert(0, workspace);
    fillWorkspace(b, workspace, s);

    const bool staff = s.HostedHere || s.Administrator;
    if (staff) {
        // Created empty, and the only top-level item here without the system tag. Its name stays
        // the same in every language, while the caption is translated.
        b.group(root, "Views")->SetName(QStringLiteral("CATALOGS"));
        TMenuItem1* system = b.group(root, "System");
        system->SetTag(kSystemMenuTag);
        fillSystem(b, system, s);
    }
    TMenuItem1* windows = b.group(root, "Windows", -1, false);
    windows->SetTag(kSystemMenuTag);
    b.fixed(windows, QStringLiteral("-"), QString());
    TMenuItem1* toolBar = b.fixed(windows, QStringLiteral("Tool Bar"), QStringLiteral("call ToggleToolbars()"));
    toolBar->SetName(QString::fromLatin1(kToolBarItemName));
    // The check mark starts from the state handed in with the session, so a rebuilt menu agrees
    // with the tool bar.
    toolBar->SetChecked(s.ToolBarShown);
    b.fixed(windows, QStringLiteral("Change Password"),
            QStringLiteral("call OpenFormTop(\"ptAppend\";\"OV_CHANGEPASS.FM\";\"WORK.PARAMV\";1)"));
    if (!s.DemoApplication) {
        TMenuItem1* help = b.group(root, "Help", -1, false);
        help->SetTag(kSystemMenuTag);
        b.fixed(help, b.tr("Installation Parameters"), QStringLiteral("call SetInstallationParameters()"));
        b.fixed(help, QStringLiteral("zentra/VEL"), QStringLiteral("call zentravel()"));
    }
    // Does not depend on the staff test above: a developer who is neither an administrator nor
    // hosted here gets this menu without "Views" and "System".
    if (s.Developer)
        fillDeveloper(b, b.group(root, "Developer", 12, false));
}

}  // namespace zentra
