/*
 * Lets the user design a query, fill in its parameters, look at its rows and send a mail prototype
 * to the addresses it finds. Each change of the design goes through queryChanged, which renews the
 * two SQL texts and the parameter list. RunQuery executes the second of these texts with the typed
 * values and leaves the result in m_columns and m_rows, from which SendPrototype takes the
 * recipients. Open and Save move the title, the texts and the builder's layout between the window
 * and a file named by FileName.
 */
#include "mail/windows/mass_mail_window.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "cube/cube_script.h"
#include "cube/mis_query_page.h"
#include "mail/windows/mass_mail_file.h"
#include "mail/windows/mass_mail_sending.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/path_resolver.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_folders.h"
#include "storage/sql/emb_sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zentra {

namespace {

// The number of label and edit pairs built on the Parameters page; m_parameters is cut to it, so
// its indexes stay valid for both lists.
constexpr int kMostParameters = 5;
// Limits the grid only: m_rows keeps the full result, and sending uses that.
constexpr int kMostShownRows = 1000;

// Sets the object name and returns the widget with its own type, so it can wrap a `new` within an
// expression.
template <class W>
W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

}  // namespace

// Builds all pages before it connects the handlers, because queryChanged and RunQuery write to the
// memos, the grid and the parameter fields.
MassMailWindow::MassMailWindow(TZThread& session) : QWidget(nullptr), m_session(session)
{
    setObjectName(QStringLiteral("MassMailFrm"));
    setWindowTitle(TranslateText(&session, QStringLiteral("Mass Mail Sender")));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(TranslateText(&session, QStringLiteral("Title")), this));
    m_title = named(new QLineEdit(this), QStringLiteral("ed_title"));
    top->addWidget(m_title, 1);
    // Captures the local layout by reference, so it can be used only within the constructor.
    const auto button = [&](const char* name, const char* caption) {
        auto* b = named(new QPushButton(TranslateText(&session, QString::fromLatin1(caption)), this),
                        QString::fromLatin1(name));
        top->addWidget(b);
        return b;
    };
    connect(button("Open", "Open"), &QPushButton::clicked, this, [this] { Open(); });
    connect(button("Save", "Save"), &QPushButton::clicked, this, [this] { Save(false); });
    connect(button("SaveAs", "Save As..."), &QPushButton::clicked, this, [this] { Save(true); });
    connect(button("Send", "Send"), &QPushButton::clicked, this, [this] { SendPrototype(); });
    layout->addLayout(top);

    m_pages = named(new QTabWidget(this), QStringLiteral("Page"));
    m_queryPage = named(new cube::MisQueryPage(m_pages), QStringLiteral("QBuilderTab"));
    // Developers see the whole schema by its names; others the published tables.
    m_queryPage->SetView(cube::MisSchemaView(session.Application ? session.Application->Schema.get() : nullptr,
                                             session.State<UserRights>().Developer));
    m_pages->addTab(m_queryPage, TranslateText(&session, QStringLiteral("Query Design")));
    m_parametersPage = named(new QWidget(m_pages), QStringLiteral("ParamTab"));
    auto* parameters = new QFormLayout(m_parametersPage);
    // All pairs are made up front; showParameters later shows as many as the query needs.
    for (int i = 0; i < kMostParameters; ++i) {
        m_parameterLabels.push_back(named(new QLabel(m_parametersPage), QStringLiteral("lb_Par%1").arg(i + 1)));
        m_parameterEdits.push_back(named(new QLineEdit(m_parametersPage), QStringLiteral("ed_ParEdit%1").arg(i + 1)));
        parameters->addRow(m_parameterLabels.back(), m_parameterEdits.back());
    }
    auto* apply = named(new QPushButton(TranslateText(&session, QStringLiteral("Apply")), m_parametersPage),
                        QStringLiteral("ApplyParams"));
    parameters->addRow(apply);
    connect(apply, &QPushButton::clicked, this, [this] {
        m_pages->setCurrentWidget(m_sqlPage);
        RunQuery();
    });
    m_pages->addTab(m_parametersPage, TranslateText(&session, QStringLiteral("Parameters")));
    m_sqlPage = named(new QWidget(m_pages), QStringLiteral("SqlTab"));
    auto* sql = new QVBoxLayout(m_sqlPage);
    m_grid = named(new QTableWidget(m_sqlPage), QStringLiteral("DBGrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_designed = named(new QPlainTextEdit(m_sqlPage), QStringLiteral("Memo1"));
    m_asRun = named(new QPlainTextEdit(m_sqlPage), QStringLiteral("Memo2"));
    // Read-only because RunQuery takes its SQL from m_asRun: what runs is what the design gives,
    // not something typed over it.
    m_designed->setReadOnly(true);
    m_asRun->setReadOnly(true);
    sql->addWidget(m_grid, 2);
    sql->addWidget(m_designed, 1);
    sql->addWidget(m_asRun, 1);
    m_pages->addTab(m_sqlPage, TranslateText(&session, QStringLiteral("SQL/Data")));
    layout->addWidget(m_pages, 1);
    m_queryPage->Changed = [this] { queryChanged(); };
    // Coming to the SQL/Data page runs the query, so the grid there shows fresh rows.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages->widget(index) == m_sqlPage)
            RunQuery();
    });
    // The first call puts the empty design's texts in place and hides the parameter fields that
    // are not needed.
    queryChanged();
}

// Derives everything from the builder's present query: first the designed SQL, then its
// translation for running, then the parameters. It does not run the query, so the grid and m_rows
// keep the former result until RunQuery is called.
void MassMailWindow::queryChanged()
{
    const cube::VisualQuery& query = m_queryPage->Query();
    const QString designed = cube::DesignedSql(query, m_queryPage->View());
    m_designed->setPlainText(designed);
    m_asRun->setPlainText(cube::TranslateDesignSql(designed, query, m_queryPage->View()).sql);
    m_parameters = cube::DesignParameters(query, m_queryPage->View());
    // Parameters past the fifth are dropped from the list and get no field.
    if (m_parameters.size() > kMostParameters)
        m_parameters.resize(kMostParameters);
    showParameters();
}

// Field i belongs to m_parameters[i]. Only the label and the visibility are set, so an edit keeps
// its typed text when the design changes.
void MassMailWindow::showParameters()
{
    for (int i = 0; i < kMostParameters; ++i) {
        const bool used = i < int(m_parameters.size());
        m_parameterLabels[i]->setText(used ? m_parameters[i].name : QString());
        m_parameterLabels[i]->setVisible(used);
        m_parameterEdits[i]->setVisible(used);
    }
    // A query without parameters has no Parameters tab at all.
    m_pages->setTabVisible(m_pages->indexOf(m_parametersPage), !m_parameters.empty());
}

// Returns true when the query ran, even if it gave no rows. After a failure the grid, m_columns
// and m_rows are all empty, so old recipients cannot be taken for the new result.
bool MassMailWindow::RunQuery()
{
    m_grid->clear();
    m_grid->setRowCount(0);
    m_grid->setColumnCount(0);
    m_columns.clear();
    m_rows.clear();
    const QString sql = m_asRun->toPlainText().trimmed();
    // An empty design is no error: it gives false without a message.
    if (sql.isEmpty())
        return false;
    try {
        // The parameters are marks whose values the query binds.
        TZQuery query(&m_session);
        // The marks must be in the SQL before ParseParams looks for them, and the values must be
        // added before the query is activated.
        query.SQL = cube::SqlWithMarks(sql).split(u'\n');
        query.ParseParams();
        // One value is added for each name, in the order of the names, because ParamValues is
        // matched by position. A name found among the designed parameters, in any case, takes its
        // typed text; another gets an empty value, which keeps the later ones in their places.
        for (const QString& name : QueryParameterNames(query)) {
            QString value;
            for (std::size_t i = 0; i < m_parameters.size(); ++i)
                if (m_parameters[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    value = cube::BoundParameterValue(m_parameters[i], m_parameterEdits[i]->text());
            query.ParamValues << value;
        }
        query.Activate(true);
        // Activate can report a failure in LastError without throwing; raising it here sends both
        // kinds through the one handler below.
        if (!query.LastError.isEmpty())
            throw Exception(query.LastError);
        for (int i = 0; i < query.fieldCount(); ++i)
            m_columns << query.field(i).fieldName();
        // Values are kept as text in column order, so m_rows[r][c] belongs to m_columns[c].
        for (query.First(); !query.Eof(); query.Next()) {
            QStringList row;
            for (int i = 0; i < query.fieldCount(); ++i)
                row << query.field(i).asString();
            m_rows << row;
        }
    } catch (const std::exception& e) {
        // An error may come halfway through the rows, and a partial result must not be left
        // behind.
        m_columns.clear();
        m_rows.clear();
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
        return false;
    }
    m_grid->setColumnCount(int(m_columns.size()));
    m_grid->setHorizontalHeaderLabels(m_columns);
    // With 2500 rows the grid shows the first 1000, while m_rows still holds 2500.
    const int shown = int(std::min<qsizetype>(m_rows.size(), kMostShownRows));
    m_grid->setRowCount(shown);
    // The grid takes ownership of each item, and clear() or a smaller row count frees it.
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < m_columns.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(m_rows[r].value(c)));
    return true;
}

// Returns true only when at least one mail was sent. Cancelling the file choice ends it without a
// message.
bool MassMailWindow::SendPrototype()
{
    UserInteraction& user = UserAtScreen();
    // The query is run anew for each sending, so the recipients follow the present data and
    // parameter values. RunQuery has already shown any error of its own.
    if (!RunQuery())
        return false;
    const QList<MassMailRecipient> recipients = RecipientsOfRows(m_columns, m_rows);
    // Covers both a result without an address column and one whose addresses are all blank, and it
    // is checked before the user is asked for a prototype.
    if (recipients.isEmpty()) {
        user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                         TranslateText(&m_session, QStringLiteral("The query gives no MAIL or EMAIL addresses")));
        return false;
    }
    FileQuestion question;
    question.Title = TranslateText(&m_session, QStringLiteral("Open Mail Prototype"));
    question.Filter = QStringLiteral("Mail Prototypes (*.eml)|*.eml");
    question.DefaultExt = QStringLiteral("eml");
    question.InitialDir = ResolvePath(ResourceFolderOf(m_session));
    const std::optional<QString> chosen = user.ChooseFile(question);
    if (!chosen || chosen->isEmpty())
        return false;
    try {
        // Single failed mails come back in the outcome; an exception here means the sending could
        // not be prepared, for example because the prototype cannot be read.
        const MassMailOutcome outcome = SendMassMail(m_session, *chosen, recipients);
        QString text = TranslateText(&m_session, QStringLiteral("Mails sent: %1")).arg(outcome.sent);
        // The skipped and failed parts appear only when there are some. Ten recipients with two
        // refusals and one failure give "Mails sent: 7", a line with 2, and a line with the failed
        // address and its reason.
        if (outcome.skipped > 0)
            text +=
                u'\n' + TranslateText(&m_session, QStringLiteral("Contacts who want no mail: %1")).arg(outcome.skipped);
        if (!outcome.failures.isEmpty())
            text += u'\n' + outcome.failures.join(u'\n');
        user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text);
        return outcome.sent > 0;
    } catch (const std::exception& e) {
        user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
        return false;
    }
}

bool MassMailWindow::Open()
{
    FileQuestion question;
    question.Filter = QStringLiteral("MIS Reports (*.MI)|*.MI");
    question.DefaultExt = QStringLiteral("MI");
    question.InitialDir = ResolvePath(ResourceFolderOf(m_session));
    const std::optional<QString> chosen = UserAtScreen().ChooseFile(question);
    if (!chosen || chosen->isEmpty())
        return false;
    try {
        // Read in full before the window is touched, so a missing file or one of another kind
        // leaves the title, the design and FileName as they were.
        const MassMailQueryFile file = ReadMassMailQuery(*chosen);
        FileName = *chosen;
        m_title->setText(file.title);
        // The design is rebuilt from the layout alone. The two SQL texts in the file are not used
        // here; queryChanged makes them again from the design.
        m_queryPage->SetQuery(cube::QueryFromLayoutText(file.layout));
        queryChanged();
        return true;
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
        return false;
    }
}

// Asks for a name when told to or when the window has none yet; otherwise it writes over FileName.
// Returns false when the user cancels or the writing fails.
bool MassMailWindow::Save(bool askName)
{
    QString path = FileName;
    if (askName || path.isEmpty()) {
        FileQuestion question;
        question.Save = true;
        question.Filter = QStringLiteral("MIS Reports (*.MI)|*.MI");
        question.DefaultExt = QStringLiteral("MI");
        question.InitialDir = ResolvePath(ResourceFolderOf(m_session));
        // Suggests the present name without its folder; it is empty for a query that was never
        // saved.
        question.FileName = QFileInfo(FileName).fileName();
        const std::optional<QString> chosen = UserAtScreen().ChooseFile(question);
        if (!chosen || chosen->isEmpty())
            return false;
        path = *chosen;
    }
    try {
        // The file a save replaces is kept in RESOURCES\BACKUP.
        if (QFile::exists(path)) {
            const QString backup = QDir(ResolvePath(ResourceFolderOf(m_session))).filePath(QStringLiteral("BACKUP"));
            QDir().mkpath(backup);
            const QString copy = QDir(backup).filePath(QFileInfo(path).fileName());
            // QFile::copy does not overwrite, so the older copy has to go first. The backup has
            // the same file name, so there is at most one for each name.
            QFile::remove(copy);
            QFile::copy(path, copy);
        }
        // The values must stay in the order of the struct's fields: title, designed SQL, SQL as
        // run, layout.
        WriteMassMailQuery(path, {m_title->text(), m_designed->toPlainText(), m_asRun->toPlainText(),
                                  cube::QueryLayoutText(m_queryPage->Query())});
        // Set only after the writing succeeded, so a failed "Save As" keeps the former name for
        // the next save.
        FileName = path;
        return true;
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
        return false;
    }
}

}  // namespace zentra
