#pragma once
// The project manager: the main window of a hosting machine started with "__SERVER". It
// lists the installed applications ("Is Server" when served here, "Is Client" otherwise)
// and acts on the one selected: open it as a client session in this process, start its
// server here, edit its installation settings, copy the kernel into it, point it at a new
// unprepared database, delete it; and makes new projects. The folders and refresh flags
// are admin/project_folders.h's; each activation first copies the kernel into every
// project when the kernel says so. Questions and messages go to the user at the screen
// (captioned "zentra/VEL"); what runs a session, and the making of a new installed
// application, are given by the program.

#include "admin/admin_ports.h"

#include <QMainWindow>
#include <QString>

#include <functional>

class QTreeWidget;

namespace zentra {

class ProcessContext;
class TZServer;

struct ProjectManagerActions {
    // A client session of the application in this process (login, main window).
    std::function<void(TZServer&)> openProject;
    // This process serves the application.
    std::function<void(TZServer&)> startServer;
    // The installation wizard, "SETUP_SERVER" or "SETUP_CLIENT".
    std::function<void(TZServer&, const QString& role)> openSettings;
};

class ProjectManagerWindow : public QMainWindow {
public:
    // `base`: the folder that holds the projects (and the kernel, ORVORESOURCES).
    ProjectManagerWindow(ProcessContext& process, AdminPorts& ports, QString base, ProjectManagerActions actions,
                         QWidget* parent = nullptr);

    QAction* Action(const QString& caption) const;
    QString SelectedProject() const { return m_selected; }
    void RefreshProjectList();

protected:
    bool event(QEvent* event) override;

private:
    TZServer* selection(bool tell);
    void openSelected();
    void settings();
    void refreshKernel();
    void newProject();
    void newDatabase();
    void deleteProject();
    void startServer();
    // The project's settings written with the values given, as a server of this machine.
    void writeServerSettings(TZServer& project, const QString& connection, bool newProject);

    ProcessContext& m_process;
    AdminPorts& m_ports;
    QString m_base;
    ProjectManagerActions m_actions;
    QTreeWidget* m_list = nullptr;
    QString m_selected;
    bool m_serverStarted = false;
    bool m_kernelRefreshFailed = false;  // told once; not tried again on activation
};

// Why a new project's or database's values cannot be taken; empty when they can.
// `platformDatabase`: the program is to make the database itself (PlatformDatabaseRefusal).
QString NewProjectRefusal(const QString& name, const QString& connection, bool databaseTypeChosen,
                          bool platformDatabase = false);

}  // namespace zentra
