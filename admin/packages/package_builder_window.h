#pragma once
// The "Package Builder" window: the package's number, title, comment and description
// text, its log, and one action by the mode it was opened in: "Build Package" (on a
// package node or the "Packages" folder), "Import Package" (on the folder) or "Delete
// Package" (on a package node; delete mode wins). Opened on a package's node it shows that
// package's row of OV_PACKAGE. One such window at a time; it stays open after a job.

#include "admin/packages/package_jobs.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zentra {

class PackageBuilderWindow : public QWidget {
public:
    PackageBuilderWindow(TZThread& session, PackageSettings settings, PackageServices services, QString nodeText,
                         bool importMode, bool deleteMode, QWidget* parent = nullptr);

    // The window already open, or none.
    static PackageBuilderWindow* Open();

    void BuildPackage();
    void ImportPackage();
    void DeletePackage();

private:
    void loadRow();
    void showTitle();
    void startJob();
    PackageJobs jobs();

    TZThread& m_session;
    PackageSettings m_settings;
    PackageServices m_services;
    QString m_key;
    QLineEdit* m_number;
    QLineEdit* m_title;
    QPlainTextEdit* m_comment;
    QPlainTextEdit* m_description;
    QLabel* m_titleLabel;
    QPlainTextEdit* m_log;
};

// The application's package settings: the registry values PackageSiteURL,
// PackageSigningKey, PackagePublicKey and PackageSiteCA of its key.
PackageSettings ReadPackageSettings(const TZThread& session);

}  // namespace zentra
