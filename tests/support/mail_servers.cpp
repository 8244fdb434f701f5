/*
 * Runs a dovecot IMAP server and a Python SMTP sink as child processes for mail tests, on loopback
 * ports chosen at run time. Start prepares the folder, certificate, user list and configuration,
 * then brings up dovecot and after it the sink, returning an empty string or the reason it failed.
 * The folder and the ports it stores are what the later calls build on, so Start has to succeed
 * first. Seeding and flag reading go through short runs of the helper script, while the sink's
 * mail is read from numbered files. Peers placed between a client and a server are further
 * children, ended together with the servers by Stop.
 */
#include "tests/support/mail_servers.h"

#include "tests/support/reserved_port.h"
#include "tests/support/tied_child.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#ifndef ZENTRA_MAIL_SERVERS_SCRIPT
#define ZENTRA_MAIL_SERVERS_SCRIPT "tests/support/mail_servers.py"
#endif

namespace zentra::test {

namespace {

// Three ports held at once, so that they differ.
bool freePorts(int& a, int& b, int& c)
{
    QTcpServer x, y, z;
    a = ReservedPort(x);
    b = ReservedPort(y);
    c = ReservedPort(z);
    // The three listeners are locals, so whatever they hold is let go on return and a server can
    // then bind the ports. Until it does, another process may take one, which is why Start
    // retries.
    return a != 0 && b != 0 && c != 0;
}

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// An empty answer means the program ended normally with exit code 0; any other outcome is
// described in the text.
QString run(const QString& program, const QStringList& arguments, QString* output = nullptr, int ms = 20000)
{
    QProcess process;
    process.start(program, arguments);
    // This wait also returns false when the program could not be started, so that case gets the
    // same answer as a run longer than `ms`. The second wait collects the killed process before
    // its QProcess is destroyed.
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    // Filled in before the exit code is looked at, so a caller gets what was printed even from a
    // failed run.
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError());
    return {};
}

bool listening(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

// Starts a server as a child that the kernel ends when this process dies, even by SIGKILL.
std::unique_ptr<QProcess> startTied(const QString& program, const QStringList& arguments, const QString& folder)
{
    auto process = std::make_unique<QProcess>();
    process->setWorkingDirectory(folder);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Nobody reads this child's standard output, so it is discarded; its errors still appear among
    // the test's own.
    process->setStandardOutputFile(QProcess::nullDevice());
    TieToTest(*process, SIGTERM);  // dovecot ends its own children
    process->start(program, arguments);
    // A null pointer is the sign of failure here, and callers test for it before using the
    // process.
    if (!process->waitForStarted(10000))
        process.reset();
    return process;
}

void stop(std::unique_ptr<QProcess>& process)
{
    // Null is accepted and the pointer is reset at the end, so stopping the same server twice does
    // nothing the second time.
    if (!process)
        return;
    // The polite signal comes first so that dovecot can end its own children; a kill follows only
    // after five seconds without an exit.
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

// Who dovecot's mail processes run as: ourselves, or (as root, which dovecot refuses for
// mail) its own internal user, which then owns the mail folder.
struct MailOwner {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
};

MailOwner mailOwner()
{
    MailOwner owner;
    const passwd* self = ::getpwuid(::getuid());
    if (::getuid() != 0 && self) {
        // The passwd entry lives in storage shared by these lookups, so its values are copied out
        // before another lookup can overwrite them.
        owner = {QString::fromLocal8Bit(self->pw_name), self->pw_uid, self->pw_gid};
        return owner;
    }
    if (const passwd* dovecot = ::getpwnam("dovecot"))
        owner = {QStringLiteral("dovecot"), dovecot->pw_uid, dovecot->pw_gid};
    // The name is still empty when no suitable account was found, and Start takes that as a
    // failure.
    return owner;
}

}  // namespace

MailServers::MailServers() = default;

MailServers::~MailServers()
{
    Stop();
}

void MailServers::Stop()
{
    // The peers go before the servers they connect to.
    for (auto& peer : m_peers)
        stop(peer);
    m_peers.clear();
    stop(m_sink);
    stop(m_dovecot);
}

QString MailServers::Start(const QString& folder, const QString& refusedRecipient)
{
    // Made absolute because the children run with this folder as their working directory, where a
    // relative path would point somewhere else.
    m_folder = QDir(folder).absolutePath();
    QDir().mkpath(m_folder + QStringLiteral("/sink"));
    // dovecot's own users must reach the mail folder below it.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    caFile = m_folder + QStringLiteral("/cert.pem");
    const QString key = m_folder + QStringLiteral("/key.pem");
    if (QString why =
            run(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                            "-nodes", "-keyout", key, "-out", caFile, "-days", "2", "-subj",
                                            "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
        !why.isEmpty())
        return why;

    const MailOwner owner = mailOwner();
    if (owner.name.isEmpty())
        return QStringLiteral("no user for dovecot's mail processes");
    const QString mail = m_folder + QStringLiteral("/mail");
    QDir().mkpath(mail);
    // As root this hands the folder to dovecot's user; for anyone else the owner is already the
    // current user and nothing changes.
    if (::chown(QFile::encodeName(mail).constData(), owner.uid, owner.gid) != 0)
        return QStringLiteral("the mail folder cannot be given to dovecot's user");
    // One line for each of the kUsers mailboxes, with the password as it stands now: a test that
    // wants another one has to set it before Start.
    QByteArray users;
    for (int n = 1; n <= kUsers; ++n)
        users += (User(n) + QStringLiteral(":{PLAIN}") + password + u'\n').toUtf8();
    writeFile(m_folder + QStringLiteral("/users"), users);

    const bool root = ::getuid() == 0;
    const QString internalUser = root ? QStringLiteral("dovecot") : owner.name;
    const QString loginUser = root ? QStringLiteral("dovenull") : owner.name;
    // The seven values given below fill %1 to %7 at once. %8 and %9 stay open for the two ports,
    // which each attempt puts into a fresh copy, and %u is left for dovecot because it is not a
    // numbered place.
    const QString configTemplate =
        QStringLiteral(R"(base_dir = %1/run
state_dir = %1/state
log_path = %1/dovecot.log
protocols = imap
listen = 127.0.0.1
ssl = yes
ssl_cert = <%1/cert.pem
ssl_key = <%1/key.pem
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
first_valid_uid = 1
mail_location = maildir:%1/mail/%u
default_internal_user = %2
default_internal_group = %5
default_login_user = %3
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u %1/users
}
userdb {
  driver = static
  args = uid=%4 gid=%6 home=%1/mail/%u
}
service anvil {
  chroot =
}
service auth {
  user = %7
}
service imap-login {
  chroot =
  inet_listener imap {
    address = 127.0.0.1
    port = %8
  }
  inet_listener imaps {
    address = 127.0.0.1
    port = %9
    ssl = yes
  }
}
service stats {
  chroot =
}
namespace inbox {
  inbox = yes
  separator = /
  mailbox Sent {
    special_use = \Sent
    auto = create
  }
  mailbox Junk {
    special_use = \Junk
    auto = create
  }
  mailbox Archive {
    auto = create
  }
}
)")
            .arg(m_folder, internalUser, loginUser, QString::number(owner.uid),
                 root ? QStringLiteral("dovecot") : QString::fromLocal8Bit(::getgrgid(owner.gid)->gr_name),
                 QString::number(owner.gid), root ? QStringLiteral("root") : owner.name);

    // A port found free may be taken by another test before a server binds it: a server that
    // does not come up is started again on other ports.
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        if (!freePorts(imapPort, imapsPort, smtpPort))
            return QStringLiteral("no free ports");
        const QString configFile = m_folder + QStringLiteral("/dovecot.conf");
        writeFile(configFile, configTemplate.arg(imapPort).arg(imapsPort).toUtf8());
        // A pid file left by an earlier master in this folder could make dovecot believe it is
        // already running.
        QFile::remove(m_folder + QStringLiteral("/run/master.pid"));
        // In the foreground (-F): its master stays our child and ends its own processes when
        // it is ended.
        m_dovecot = startTied(QStringLiteral("/usr/sbin/dovecot"), {"-F", "-c", configFile}, m_folder);
        if (!m_dovecot) {
            if (attempt == kAttempts)
                return QStringLiteral("dovecot did not start");
            continue;
        }
        const QDeadlineTimer ready(10000);
        while (!ready.hasExpired() && m_dovecot->state() == QProcess::Running && !listening(imapsPort))
            m_dovecot->waitForFinished(50);  // a sleep would never see it end
        // The wait ends on an open IMAPS port, a dead process or the deadline, so the process is
        // checked again, now together with the plain IMAP port, before the attempt counts as a
        // success.
        if (m_dovecot->state() == QProcess::Running && listening(imapPort))
            break;
        stop(m_dovecot);
        if (attempt == kAttempts)
            return QStringLiteral("dovecot did not start");
    }

    // The first attempt uses the SMTP port drawn along with dovecot's ports. Dovecot keeps running
    // through all attempts of this loop.
    for (int attempt = 1;; ++attempt) {
        QStringList sink{QStringLiteral(ZENTRA_MAIL_SERVERS_SCRIPT),
                         "smtp-sink",
                         m_folder + "/sink",
                         QString::number(smtpPort),
                         caFile,
                         key};
        // The refused address is an optional last argument, left out altogether when there is
        // none.
        if (!refusedRecipient.isEmpty())
            sink << refusedRecipient;
        m_sink = startTied(QStringLiteral("/usr/bin/python3"), sink, m_folder);
        if (!m_sink)
            return QStringLiteral("the SMTP sink did not start");
        // Ready, or gone (its port was taken meanwhile).
        const QDeadlineTimer sinkReady(15000);
        while (!sinkReady.hasExpired() && !QFileInfo::exists(m_folder + "/sink/ready")
               && m_sink->state() == QProcess::Running)
            m_sink->waitForFinished(50);
        if (QFileInfo::exists(m_folder + "/sink/ready"))
            return {};
        stop(m_sink);
        if (attempt == kAttempts)
            return QStringLiteral("the SMTP sink did not listen");
        // Only the SMTP port is replaced. The other two go into throwaway variables, because
        // dovecot is already serving on imapPort and imapsPort.
        int unusedImap = 0, unusedImaps = 0;
        if (!freePorts(unusedImap, unusedImaps, smtpPort))
            return QStringLiteral("no free ports");
    }
}

QString MailServers::runHelper(const QStringList& arguments, QString* output) const
{
    return run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(ZENTRA_MAIL_SERVERS_SCRIPT)} + arguments,
               output);
}

QString MailServers::Append(const QString& user, const QString& mailbox, const QStringList& files,
                            const QString& flags) const
{
    // The files come last because their number varies; the arguments before them keep fixed
    // places.
    return runHelper(QStringList{"append", QString::number(imapsPort), caFile, user, password, mailbox, flags} + files,
                     nullptr);
}

QStringList MailServers::Flags(const QString& user, const QString& mailbox) const
{
    QString output;
    runHelper({"flags", QString::number(imapsPort), caFile, user, password, mailbox}, &output);
    return output.split(u'\n', Qt::SkipEmptyParts);
}

namespace {

QStringList sinkFiles(const QString& folder, const QString& suffix)
{
    QStringList out;
    // Files are numbered from 1 and the first one that cannot be opened ends the list: with 1.eml
    // and 2.eml present, the try for 3.eml stops it and two texts are returned.
    for (int n = 1;; ++n) {
        QFile file(QStringLiteral("%1/sink/%2.%3").arg(folder).arg(n).arg(suffix));
        if (!file.open(QIODevice::ReadOnly))
            break;
        out << QString::fromUtf8(file.readAll());
    }
    return out;
}

}  // namespace

int MailServers::startBetween(const QString& stem, const QStringList& arguments)
{
    // The port file doubles as the ready signal, so one left by an earlier peer with the same stem
    // must go before the new peer starts.
    QFile::remove(stem + QStringLiteral(".port"));
    auto peer = startTied(QStringLiteral("/usr/bin/python3"),
                          QStringList{QStringLiteral(ZENTRA_MAIL_SERVERS_SCRIPT)} + arguments, m_folder);
    if (!peer)
        return 0;
    const QDeadlineTimer ready(15000);
    while (!ready.hasExpired() && !QFileInfo::exists(stem + QStringLiteral(".port"))
           && peer->state() == QProcess::Running)
        peer->waitForFinished(50);
    // Kept even when no port file appeared, so that Stop still ends the process; the caller then
    // gets 0.
    m_peers.push_back(std::move(peer));
    QFile port(stem + QStringLiteral(".port"));
    return port.open(QIODevice::ReadOnly) ? port.readAll().trimmed().toInt() : 0;
}

int MailServers::StripStartTls(int targetPort)
{
    // The target port makes the file names: for port 2525 they are strip-2525.port and
    // strip-2525.client. The old client record is removed so that bytes from an earlier peer are
    // not read as this one's.
    const QString stem = QStringLiteral("%1/strip-%2").arg(m_folder).arg(targetPort);
    QFile::remove(stem + QStringLiteral(".client"));
    return startBetween(
        stem, {QStringLiteral("strip-starttls"), m_folder, QString::number(targetPort), QString::number(::getpid())});
}

int MailServers::InjectAfterStartTls(int targetPort, const QByteArray& injected)
{
    // The injected bytes travel as a command-line argument by way of a QString, so they have to be
    // valid UTF-8 without a zero byte.
    return startBetween(QStringLiteral("%1/inject-%2").arg(m_folder).arg(targetPort),
                        {QStringLiteral("inject-after-starttls"), m_folder, QString::number(targetPort),
                         QString::number(::getpid()), QString::fromUtf8(injected)});
}

QByteArray MailServers::ClientBytesThroughStripper(int targetPort) const
{
    // The name must match the stem built in StripStartTls. A record that cannot be opened gives an
    // empty array.
    QFile file(QStringLiteral("%1/strip-%2.client").arg(m_folder).arg(targetPort));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList MailServers::SinkMessages() const
{
    return sinkFiles(m_folder, QStringLiteral("eml"));
}

QStringList MailServers::SinkEnvelopes() const
{
    return sinkFiles(m_folder, QStringLiteral("json"));
}

}  // namespace zentra::test
