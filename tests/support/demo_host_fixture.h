#pragma once
// The hosting side of the tests between two processes on 127.0.0.1: the demo installed
// by `zentra-dev demo-install` in a temporary root (logging in without the dialog, with
// `password` for its administrator, on a free port of its own), `zentra` processes
// started on it, and reads of the hosting side's database.
//
// Header only: the test target defines ZENTRA_EXECUTABLE, ZENTRA_DEV_EXECUTABLE and
// ZENTRA_DEMO_DESCRIPTION, and links Qt's network module.

#include "core/users/password_hash.h"
#include "platform/base/registry.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "tests/support/demo_install.h"
#include "tests/support/listening_process.h"
#include "tests/support/tied_child.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace zentra::test {

class DemoHostFixture : public ::testing::Test {
public:
    // The longest wait for a process to start, answer or end. Every wait ends with its
    // event; this ceiling only stops a real hang, and is generous because a start beside a
    // full build and a loaded disk takes many times what it takes on an idle machine.
    static constexpr int kWaitMs = 120000;

protected:
    // How TearDown ends the processes still running: asked to quit first, or killed.
    enum class Ending { Terminate, Kill };

    DemoHostFixture(QString password, Ending ending) : password(std::move(password)), ending(ending) {}

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        const QString runtime = root.filePath("run");
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("ZENTRA_REGISTRY_ROOT", hostRegistry());
        env.insert("ZENTRA_DEMO_PASSWORD", password);

        ASSERT_NO_FATAL_FAILURE(InstallDemo(env, root.filePath("host")));
        port = UseFreeDemoPorts(hostRegistry());
        ASSERT_GT(port, 0);
    }

    void TearDown() override
    {
        for (auto& p : processes) {
            if (p->state() == QProcess::NotRunning)
                continue;
            if (ending == Ending::Terminate) {
                p->terminate();
                if (p->waitForFinished(kWaitMs))
                    continue;
            }
            p->kill();
            p->waitForFinished(kWaitMs);
        }
    }

    QString hostRegistry() const { return root.filePath("host-registry"); }

    // `zentra DEMO` in `environment`; it ends with the test.
    QProcess* startZentra(const QProcessEnvironment& environment)
    {
        processes.push_back(std::make_unique<QProcess>());
        QProcess* p = processes.back().get();
        p->setProcessEnvironment(environment);
        test::TieToTest(*p);
        p->start(ZENTRA_EXECUTABLE, {"DEMO"});
        EXPECT_TRUE(p->waitForStarted(kWaitMs));
        return p;
    }

    // `zentra DEMO` in the fixture's environment as the host of the test's clients, waited
    // for until its port answers. A port found free may still be taken before the host
    // binds it, by a program that claims no ports as the tests do: the host then ends at
    // once saying it cannot be hosted there, and starts again on ports found afresh. A host
    // that runs and never listens would be a hang of the program: its threads' stacks are
    // printed and it is started once more; a second silent one fails.
    void startHost()
    {
        bool silentBefore = false;
        for (int attempt = 1;; ++attempt) {
            hostProcess = startZentra(env);
            ASSERT_NE(hostProcess->state(), QProcess::NotRunning);
            if (waitForPort(hostProcess))
                return;
            const QString said = QString::fromUtf8(hostProcess->readAllStandardError());
            if (hostProcess->state() != QProcess::NotRunning) {
                const std::string where = whereItWaits(*hostProcess).toStdString();
                ASSERT_FALSE(silentBefore)
                    << "the host never listened, twice: " << said.toStdString() << "\nwhere it waits:\n"
                    << where;
                silentBefore = true;
                ++silentHosts;
                std::fprintf(stderr, "the host never listened (started again): %s\nwhere it waited:\n%s\n",
                             said.toLocal8Bit().constData(), where.c_str());
                hostProcess->kill();
                hostProcess->waitForFinished(kWaitMs);
            } else {
                ASSERT_TRUE(said.contains(QStringLiteral("cannot be hosted here")) && attempt < 3)
                    << "the host ended with exit code " << hostProcess->exitCode() << ": " << said.toStdString();
            }
            port = UseFreeDemoPorts(hostRegistry());
            ASSERT_GT(port, 0);
        }
    }

    // The threads' stacks of a process that is still running, by gdb where the machine has
    // it: a host that hangs silently says where, so the failure can be mended.
    static QString whereItWaits(const QProcess& process)
    {
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);  // a refused attach says why
        gdb.start(QStringLiteral("gdb"),
                  {QStringLiteral("-p"), QString::number(process.processId()), QStringLiteral("-batch"),
                   QStringLiteral("-ex"), QStringLiteral("thread apply all bt 12")});
        if (!gdb.waitForStarted(5000))
            return QStringLiteral("(gdb is not installed)");
        if (!gdb.waitForFinished(90000)) {
            gdb.kill();
            gdb.waitForFinished(5000);
        }
        return QString::fromLocal8Bit(gdb.readAllStandardOutput()).right(8000);
    }

    // Whether the port accepts a connection before `process` stops or the wait ends.
    bool waitForPort(QProcess* process) const { return WaitForListening(*process, port, kWaitMs); }

    // One value of the hosting side's database.
    QString hostValue(const QString& sql) const
    {
        db::Connection connection;
        connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="
                                       + root.filePath("host/DEMO.sqlite"));
        connection.open();
        db::SqlDataset data;
        data.setConnection(&connection);
        data.setCommandText(sql);
        data.open();
        return data.eof() ? QString() : data.field(0).asString();
    }

    // Runs one statement on the hosting side's database, `value` bound to ":P" when given.
    void hostExecute(const QString& sql, const QString& value = {}) const
    {
        db::Connection connection;
        connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="
                                       + root.filePath("host/DEMO.sqlite"));
        connection.open();
        db::Parameters parameters;
        if (!value.isNull()) {
            parameters.refresh({QStringLiteral("P")});
            parameters.setValue(QStringLiteral("P"), value);
        }
        connection.execute(sql, value.isNull() ? nullptr : &parameters);
    }

    // A user without the administrator's or developer's right who logs in with `password`,
    // made on the hosting side before its host starts.
    void addHostClerk(const QString& name, const QString& password) const
    {
        hostExecute(QStringLiteral("INSERT INTO OV_USER (UNAME, NUNAME, UPASSWORD, USTATUS, ISADMIN, ISDEVELOPER) "
                                   "VALUES ('%1', '%1', :P, 'Logged Out', '0', '0')")
                        .arg(name),
                    HashPassword(password, 1000));
    }

    QTemporaryDir root;
    QProcessEnvironment env;
    int port = 0;
    std::vector<std::unique_ptr<QProcess>> processes;
    QProcess* hostProcess = nullptr;  // the one startHost started
    int silentHosts = 0;              // hosts startHost found running and never listening

private:
    QString password;
    Ending ending;
};

}  // namespace zentra::test
