#pragma once
// The developer's control panel: a tree of the application's resources and tools, with
// the information on the selected node beside it. Every node has a kind; a double click
// (or "Edit Item") opens the tool of its kind, and "Create Item", "Delete Item" and
// "Import Item" act by kind as well. Folders whose contents come from the database
// (forms, scripts, HTML pages, agent prototypes, packages, tables) show a placeholder
// until they are opened, and read their contents again each time they are opened.
// Which installer nodes appear depends on the application: none in a demo application,
// the vendor's only in a vendor installation. A tool another part of the program brings
// (the database manager, the SQL executor, the menu designer, the installers, the
// packages, the report and documentation generators) opens through its command when the
// program has it, and otherwise the panel says which part brings it.
// "Other > Import Res Files" has the server register every file of the application's
// resource folder as a document, for developers only; "Other >
// Library Utilities" opens the document library's bulk tools.

#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace zentra {

class UserInteraction;

namespace panel {
// Node kinds; a folder's kind differs from its children's.
enum Kind : int {
    Resources = 0,
    Menu = 2,
    Form = 3,
    NewForm = 4,
    Script = 7,
    AgentPrototype = 11,
    Package = 18,
    Table = 30,
    Menus = 10002,
    Forms = 10003,
    Scripts = 10007,
    AgentPrototypes = 10011,
    DatabaseManager = 10012,
    Agency = 10013,
    UpdateBuilder = 10017,
    Packages = 10018,
    QueryExecutor = 10020,
    ReportGenerator = 10022,
    ActiveAgents = 10023,
    Documentation = 10024,
    DeployServer = 10025,
    CreateDeveloper = 10026,
    CreateClient = 10027,
    Wizards = 10028,
    Html = 10029,
    Tables = 10030,
    CreateDemoClient = 100271,
    CreateEditingForm = 100281,
    CreateBrowsingForm = 100282,
    CreateReport = 100283,
    CreateMenu = 100284,
    AccessControl = 102111,
};
}  // namespace panel

// Where the panel's lists come from and what its actions do; the running program wires
// them to the application, tests to their own.
struct ControlPanelPort {
    // The values a folder lists, in order (an exception: the folder stays as filled so far).
    std::function<QStringList(int folderKind)> list;
    // Runs a command text of the application ("call OpenFormTop(...)").
    std::function<void(const QString& command)> runCommand;
    // Opens the code editor on a project file ("": a new text).
    std::function<void(const QString& fileName)> openCodeEditor;
    // Opens an agent prototype's code ("": a new agent).
    std::function<void(const QString& agentName)> openAgent;
    // Deletes an agent prototype on the server; false when refused.
    std::function<bool(const QString& agentName)> deleteAgent;
    // Whether the program has the command of that name (a tool's opener).
    std::function<bool(const QString& command)> hasCommand;
    // Sends every file of the project folder to the server; what to tell the developer.
    std::function<QString()> importResFiles;
};

struct ControlPanelFlags {
    QString applicationName;
    bool demoApplication = false;
    bool vendorInstallation = false;
};

class ControlPanel : public QWidget {
public:
    ControlPanel(ControlPanelPort port, ControlPanelFlags flags, UserInteraction& user, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return m_tree; }
    QLabel* infoLabel() const { return m_info; }
    void buildTree();
    // The first node of that text, anywhere in the tree (opened on the way).
    QTreeWidgetItem* findNode(const QString& text) const;
    // Opens the folder of that text and selects its child of that text.
    bool selectNode(const QString& folder, const QString& child);
    static int kindOf(const QTreeWidgetItem* item);

    void editItem();
    void createItem();
    void deleteItem();
    void importItem();
    void importResFiles();
    // Reads every open folder that lists the database's contents again, keeping the
    // selected node where it still is: what another tool added or removed shows at once.
    void RefreshOpenFolders();

private:
    QTreeWidgetItem* add(QTreeWidgetItem* parent, const QString& text, int kind, bool lazy = false);
    void fill(QTreeWidgetItem* folder);
    void showInfo(QTreeWidgetItem* item);
    void notApplied();
    // Runs the tool's command, or says which part of the program brings the tool.
    void openTool(const QString& command, const QString& text, const QString& comesWith);

    ControlPanelPort m_port;
    ControlPanelFlags m_flags;
    UserInteraction& m_user;
    QTreeWidget* m_tree;
    QLabel* m_info;
    bool m_ready = false;
};

// Every control panel of the program reads its open folders again (a package import or
// delete changed the forms, tables and packages they list).
void RefreshControlPanels();

}  // namespace zentra
