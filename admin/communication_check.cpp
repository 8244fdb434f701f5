/*
 * Compares pairs of log files for one date and writes the outcome as text entries, with a small
 * dialog around it. The dialog's check() turns the typed text into a date, finds the BACKUP folder
 * under the application's resource folder and hands both to CheckCommunications. The report list
 * belongs to the caller, so entries gathered before an exception are still shown, followed by the
 * exception's message.
 */
#include "admin/communication_check.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/path_resolver.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

namespace zentra {

namespace {

// Numbers are written without padding, so 5 March 2024 gives "5.3.2024". The text becomes part of
// the log file names, so another format would find no logs.
QString dayText(const QDate& day)
{
    return QStringLiteral("%1.%2.%3").arg(day.day()).arg(day.month()).arg(day.year());
}

// Returns the lines without their line ends, so these don't count as differences. A file that
// cannot be opened raises, and the message carries the file name without its folder.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot open file \"%1\"").arg(QFileInfo(path).fileName()));
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

}  // namespace

void CheckCommunications(const QString& backupFolder, const QDate& day, QStringList& report)
{
    const QDir folder(backupFolder);
    const QString date = dayText(day);
    const QStringList received =
        folder.entryList({QStringLiteral("RECEIV%1_*.log").arg(date)}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : received) {
        // The first underscore is the one after the date, so a computer name may hold underscores
        // itself: "RECEIV5.3.2024_PC_1.log" gives "PC_1".
        QString computer = name.mid(name.indexOf(u'_') + 1);
        computer.truncate(computer.indexOf(QLatin1String(".log")));
        const QStringList sentLines = readLines(folder.filePath(QStringLiteral("SENDED%1_%2.log").arg(date, computer)));
        const QStringList receivedLines = readLines(folder.filePath(name));
        report << QStringLiteral("Checking for Computer <%1> with the Server").arg(computer);
        bool problem = false;
        for (int i = 0; i < sentLines.size(); ++i) {
            const QString& sent = sentLines[i];
            // value() gives an empty string beyond the end, where an index would be out of range.
            // A shorter received log therefore differs at every remaining sent line that isn't
            // empty.
            const QString answer = receivedLines.value(i);
            if (sent == answer)
                continue;
            // The three texts are filled in by one arg() call, so a "%1" inside a logged line
            // stays as it is. A sent line too short for mid() gives a shorter or empty id.
            report << QStringLiteral("id=%1, error! \r\n%2\r\n%3\r\n\r\n").arg(sent.mid(7, 4), sent, answer);
            problem = true;
        }
        report << (problem ? QStringLiteral("Computer <%1> has problems communicating with the Server!")
                           : QStringLiteral("Computer <%1> communications with Server is OK!"))
                      .arg(computer);
    }
}

CheckCommunicationsWindow::CheckCommunicationsWindow(TZThread& session, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("CheckCommFrm"));
    setWindowTitle(TranslateText(&session, QStringLiteral("Check Communications between Server and Terminals")));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(TranslateText(&session, QStringLiteral("Date")), this));
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("dat"));
    top->addWidget(m_date);
    auto* check = new QPushButton(TranslateText(&session, QStringLiteral("Check")), this);
    // Inside the lambda the plain name "check" would find the local button pointer, so the method
    // is called through this.
    connect(check, &QPushButton::clicked, this, [this] { this->check(); });
    top->addWidget(check);
    layout->addLayout(top);
    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(QStringLiteral("res"));
    m_report->setReadOnly(true);
    layout->addWidget(m_report, 1);
    auto* exit = new QPushButton(TranslateText(&session, QStringLiteral("Exit")), this);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(exit, 0, Qt::AlignRight);
    resize(640, 480);
}

// Entries are appended below those of earlier checks; the memo isn't cleared between two dates.
void CheckCommunicationsWindow::check()
{
    double day = 0;
    if (!TryStrToDate(m_date->text().trimmed(), day, AppFormatSettings()))
        return;  // not a date: nothing to check
    const QString backup = m_session.Application
                               ? JoinPath(ResolvePath(m_session.Application->ResourceFolder), QStringLiteral("BACKUP"))
                               : QString();
    QStringList report;
    try {
        CheckCommunications(backup, daynum::toDate(day), report);
    } catch (const std::exception& error) {
        report << ExceptionMessage(error);
    }
    for (const QString& entry : report)
        m_report->appendPlainText(entry);
}

}  // namespace zentra
