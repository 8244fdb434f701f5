/*
 * Shows one package in a form and runs the build, import or delete job on it through PackageJobs.
 * The constructor fixes the mode and, when given a node text, loads the matching row; its key
 * stays in m_key and goes to the build and delete jobs. Each action clears the log, runs its job
 * synchronously under a wait cursor while the log fills, then refreshes the control panels.
 * Description text is shown decoded from code page 1253 and encoded back for deletion.
 */
#include "admin/packages/package_builder_window.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "devtools/control_panel.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "storage/query/service_queries.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zentra {

namespace {

// The constructor gives this object name to the window and Open() searches for it, so both must
// use the same constant.
const char kWindowName[] = "UpdatePackageForm";

}  // namespace

// Without an application, or when its registry key can't be opened, all settings keep their
// defaults.
PackageSettings ReadPackageSettings(const TZThread& session)
{
    PackageSettings settings;
    if (!session.Application)
        return settings;
    RegistryStore store;
    RegistryKey key(store, QStringLiteral("Software\\zentravel\\") + session.Application->RegistryKeyName + u'\\',
                    false);
    if (!key.IsOpen())
        return settings;
    settings.siteAddress = key.ReadString(QStringLiteral("PackageSiteURL"));
    // Every trailing slash goes, so a/b// becomes a/b.
    while (settings.siteAddress.endsWith(u'/'))
        settings.siteAddress.chop(1);
    settings.signingKeyFile = key.ReadString(QStringLiteral("PackageSigningKey"));
    settings.publicKeyFile = key.ReadString(QStringLiteral("PackagePublicKey"));
    settings.certificateAuthorities = key.ReadString(QStringLiteral("PackageSiteCA"));
    return settings;
}

// The window counts as top-level even with a parent, because it is made with Qt::Window. A closed
// one is deleted and so is no longer found. A widget of another class under the same name gives
// null.
PackageBuilderWindow* PackageBuilderWindow::Open()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(kWindowName))
            return dynamic_cast<PackageBuilderWindow*>(widget);
    return nullptr;
}

// The session is kept by reference and must outlive the window, which deletes itself on close.
// Without a matching row the fields and m_key stay empty.
PackageBuilderWindow::PackageBuilderWindow(TZThread& session, PackageSettings settings, PackageServices services,
                                           QString nodeText, bool importMode, bool deleteMode, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_session(session), m_settings(std::move(settings)),
      m_services(std::move(services)), m_number(new QLineEdit(this)), m_title(new QLineEdit(this)),
      m_comment(new QPlainTextEdit(this)), m_description(new QPlainTextEdit(this)), m_titleLabel(new QLabel(this)),
      m_log(new QPlainTextEdit(this))
{
    setObjectName(QString::fromLatin1(kWindowName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Package Builder"));
    m_number->setObjectName(QStringLiteral("Edit1"));
    m_title->setObjectName(QStringLiteral("Edit2"));
    m_comment->setObjectName(QStringLiteral("memo"));
    m_description->setObjectName(QStringLiteral("Memo2"));
    m_log->setObjectName(QStringLiteral("Memo1"));
    m_log->setReadOnly(true);
    m_log->hide();
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    m_titleLabel->setFixedWidth(300);

    auto* menuBar = new QMenuBar(this);
    QMenu* actions = menuBar->addMenu(QStringLiteral("Actions"));
    QAction* build = actions->addAction(QStringLiteral("Build Package"), this, &PackageBuilderWindow::BuildPackage);
    QAction* import = actions->addAction(QStringLiteral("Import Package"), this, &PackageBuilderWindow::ImportPackage);
    QAction* remove = actions->addAction(QStringLiteral("Delete Package"), this, &PackageBuilderWindow::DeletePackage);
    // Exactly one action is visible: with both modes set only deletion shows, and with neither
    // only building does.
    build->setVisible(!deleteMode && !importMode);
    import->setVisible(!deleteMode && importMode);
    remove->setVisible(deleteMode);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Package No"), m_number);
    fields->addRow(QStringLiteral("Package Title"), m_title);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_titleLabel);
    layout->addLayout(fields);
    layout->addWidget(m_comment);
    layout->addWidget(m_description, 2);
    layout->addWidget(m_log, 3);
    resize(640, 560);

    m_number->setEnabled(!deleteMode);
    // An import needs only the package number and fills these fields itself; a deletion works on
    // the stored row, so nothing can be edited then.
    for (QWidget* field :
         {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_comment), static_cast<QWidget*>(m_description)})
        field->setEnabled(!deleteMode && !importMode);
    // Connected before the row is loaded, so filling the fields already updates the heading; the
    // call at the end covers a window without a row.
    connect(m_number, &QLineEdit::textChanged, this, &PackageBuilderWindow::showTitle);
    connect(m_title, &QLineEdit::textChanged, this, &PackageBuilderWindow::showTitle);

    if (!nodeText.isEmpty()) {
        // The node text is matched against PTITLE, while the title field shows PTITLE0. Should
        // several rows match, the first is taken.
        const QList<ServiceRow> rows =
            QueryRows(&m_session, QStringLiteral("SELECT * FROM OV_PACKAGE WHERE (PTITLE = :T)"), {nodeText});
        if (!rows.isEmpty()) {
            const ServiceRow& row = rows.first();
            m_key = row.value(QStringLiteral("OV_PACKAGE"));
            m_number->setText(row.value(QStringLiteral("PID")));
            m_title->setText(row.value(QStringLiteral("PTITLE0")));
            m_comment->setPlainText(row.value(QStringLiteral("PCOMM")));
            m_description->setPlainText(row.value(QStringLiteral("FINI")));
        }
    }
    showTitle();
}

// Number 12 and title Base give "12 Base". With both empty the joined text is a single space,
// which the trim test turns into an empty label.
void PackageBuilderWindow::showTitle()
{
    const QString title = m_number->text() + u' ' + m_title->text();
    m_titleLabel->setText(title.trimmed().isEmpty() ? QString() : title);
    setWindowTitle(QStringLiteral("Package Builder") + QStringLiteral(" : ") + m_titleLabel->text());
}

// The log stays hidden until the first job and holds only the latest job's lines.
void PackageBuilderWindow::startJob()
{
    m_log->show();
    m_log->clear();
}

// Each call makes a fresh PackageJobs from the window's current settings and services. Its log
// callback captures this window, so it must not be used after the window is gone.
PackageJobs PackageBuilderWindow::jobs()
{
    return PackageJobs(m_session, m_settings, m_services, [this](const QString& line) {
        m_log->appendPlainText(line);
        // The job blocks the event loop, so this lets the new line be painted. User input stays
        // queued, since a click handled here could start a second job or close the window in the
        // middle of this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void PackageBuilderWindow::BuildPackage()
{
    startJob();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray ini;
    // The job fills ini, and only a success replaces the description shown; after a failure the
    // fields stay as typed and the log remains.
    if (jobs().Build(m_number->text(), m_title->text(), m_comment->toPlainText(), m_key, ini))
        m_description->setPlainText(cp1253::decode(ini));
    QApplication::restoreOverrideCursor();
    RefreshControlPanels();
}

void PackageBuilderWindow::ImportPackage()
{
    startJob();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString key;
    PackageDescription imported;
    // The number field chooses the package. On success the key and all fields are taken over from
    // the import, so the window then shows the imported package; on failure they stay unchanged.
    if (jobs().Import(m_number->text(), key, imported)) {
        m_key = key;
        m_title->setText(imported.title);
        m_comment->setPlainText(imported.comment);
        m_number->setText(imported.number);
        // The description is read from the package's ini file in the packages folder; if that
        // can't be opened the field is emptied, so no older text remains beside the new title.
        QFile file(QDir(jobs().Folders().packages).filePath(QString::fromLatin1(kPackageIni)));
        m_description->setPlainText(file.open(QIODevice::ReadOnly) ? cp1253::decode(file.readAll()) : QString());
    }
    QApplication::restoreOverrideCursor();
    // The control panel lists the packages, forms and tables a job adds or takes away;
    // even a job that failed part-way may have changed some.
    RefreshControlPanels();
}

void PackageBuilderWindow::DeletePackage()
{
    startJob();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The description field is disabled in delete mode, so what is encoded here is the text loaded
    // from the row's FINI column.
    const bool deleted = jobs().Delete(m_key, cp1253::encode(m_description->toPlainText()));
    QApplication::restoreOverrideCursor();
    RefreshControlPanels();
    // Comes after the cursor is restored, so the message appears under the normal pointer. The
    // service may be unset, and then a successful deletion shows no message.
    if (deleted && m_services.showMessage)
        m_services.showMessage(QStringLiteral("Package [%1] has deleted!").arg(m_titleLabel->text()));
}

}  // namespace zentra
