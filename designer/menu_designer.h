#pragma once
// The menu designer: a main-menu file (.MN) edited as a tree of items (displayed text,
// command, shortcut, bitmap, image numbers, the files and reports flags), the command
// templates, a test run of an item's command, Apply (the running application shows the
// edited menu at once) and Save with a copy of the previous file in "BACKUP".

#include "core/menus/menu_tree.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zentra {
class TZThread;
}

namespace zentra::design {

// What the menu designer asks of the application around it.
struct MenuDesignerPorts {
    std::function<void(const QString& command)> runCommand;    // "Test (execute) Command"
    std::function<void(const QString& fileName)> setMainMenu;  // the main menu made from a menu file
    std::function<QString()> mainMenuName;                     // the main menu's file now
};

// The template choices and the command a choice gives for a resources folder: the first
// free "report<n>.rt" or "form<n>.fm" (n from 1 to 1000), empty for "Open a simple Form".
QStringList MenuCommandTemplates();
QString MenuTemplateCommand(const QString& choice, const QString& folder);

class MenuDesigner : public QWidget {
    Q_OBJECT
public:
    // `fileName`: the menu file's bare name; it is read from the application's resources
    // when it exists there.
    MenuDesigner(TZThread& session, const QString& fileName, const QString& caption, MenuDesignerPorts ports);
    ~MenuDesigner() override;

    const QString& FileName() const { return m_fileName; }
    // The menu as the tree holds it now.
    MenuTree Menu() const;
    QTreeWidget* Tree() const { return m_tree; }
    QLineEdit* Edit(const QString& caption) const;

    void NewItem();
    void NewSubitem();
    void DeleteItem();
    // Writes the menu under its file name and makes the application's main menu from it.
    void Apply();
    // Asks where to save (the menu's name offered); the file there is first copied into
    // "BACKUP" beside it. False when the developer cancelled or the save was refused.
    bool Save();
    // Whether the menu differs from what "Save" wrote last (true before any save).
    bool ChangedSinceSave() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void load();
    void showNode(QTreeWidgetItem* node);
    void edited();
    QTreeWidgetItem* itemFromEdits() const;
    void chooseTemplate(const QString& choice);

    TZThread& m_session;
    QString m_fileName;
    QString m_appMenuName;
    MenuDesignerPorts m_ports;
    bool m_ready = false;
    QTreeWidget* m_tree;
    QLineEdit *m_caption, *m_command, *m_shortcut, *m_bitmap, *m_small, *m_large;
    QCheckBox *m_files, *m_reports;
    QComboBox* m_templates;
    std::optional<MenuTree> m_saved;  // the menu as "Save" wrote it last
};

}  // namespace zentra::design
