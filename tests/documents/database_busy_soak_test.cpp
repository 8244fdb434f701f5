// Several users at once on one hosting instance, as an office works: this process is the
// host with its own desktop (a report left open, the customer list open, customer forms
// locked and saved, the scheduler ticking every second), and two client processes of the real program's code
// (admin and a clerk) lock, save with a new order line, read lists and give back, round
// after round. Nothing may answer "database is locked", and every save lands.
//
// The clients are this test binary run again with SOAK_CLIENT set: the test of the
// clients below runs only then.

#include "application/appl.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "platform/base/registry.h"
#include "platform/ui/peer.h"
#include "storage/query/service_queries.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_clients_fixture.h"
#include "tests/support/form_keys.h"
#include "tests/support/tied_child.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace zentra {
namespace {

constexpr int kClientRounds = 10;
const char* const kClientRole = "SOAK_CLIENT";  // "login;password;port;tag;customer,customer,…"
const QString kPassword = QStringLiteral("Soak-Admin-Pw-17");
const QString kClerkPassword = QStringLiteral("soak-clerk-pw-23");
// What must never reach a user or a log while several users work.
const QString kLocked = QStringLiteral("database is locked");

void runOn(const QString& database, const QString& sql, const QString& value = {})
{
    db::Connection connection;
    connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
    connection.open();
    db::Parameters parameters;
    parameters.refresh({QStringLiteral("P")});
    parameters.setValue(QStringLiteral("P"), value);
    connection.execute(sql, value.isNull() ? nullptr : &parameters);
}

// One client process: the test's own binary, running the client test below.
class SoakClientProcess {
public:
    SoakClientProcess(const QString& folder, const QStringList& role)
    {
        QDir().mkpath(folder + "/runtime");
        QFile::setPermissions(folder + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kClientRole, role.join(u';'));
        env.insert("ZENTRA_REGISTRY_ROOT", folder + "/registry");
        env.insert("XDG_RUNTIME_DIR", folder + "/runtime");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SOAK_CLIENT_FOLDER", folder);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        test::TieToTest(m_process);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {"--gtest_filter=DatabaseBusySoakClient.WorksRoundAfterRound"});
    }
    ~SoakClientProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    bool Finished() { return m_process.state() == QProcess::NotRunning; }
    QString Output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    int ExitCode() const { return m_process.exitCode(); }

private:
    QProcess m_process;
    QString m_output;
};

// The client processes' side: run only as one of them.
class DatabaseBusySoakClient : public test::DemoClientsFixture {
protected:
    DatabaseBusySoakClient() : DemoClientsFixture(QString(), Ending::Kill) {}
    void SetUp() override {}  // the host is the process that started this one
    void TearDown() override {}
};

TEST_F(DatabaseBusySoakClient, WorksRoundAfterRound)
{
    const QStringList role = qEnvironmentVariable(kClientRole).split(u';');
    if (role.size() < 5)
        GTEST_SKIP() << "one of the soak test's client processes; started by it";
    const QString login = role[0], password = role[1], tag = role[3];
    port = role[2].toInt();
    const QStringList customers = role[4].split(u',');
    asClient(login, password, [&](TZThread& client) {
        for (int round = 0; round < kClientRounds; ++round) {
            const QString customer = customers[round % customers.size()];
            const QStringList lock =
                send(client, "SERVER_AG", "lock_data", {"", "CUSTOMER", customer, "CUSTOMER_E.FM"});
            std::cout << "LOCK " << lock.join(u' ').toStdString() << std::endl;
            // The list of customers read over the network while the others write.
            try {
                const QList<ServiceRow> rows =
                    QueryRows(&client, QStringLiteral("SELECT CUSTOMER, NAME FROM CUSTOMER ORDER BY NAME"), {});
                std::cout << "LIST " << rows.size() << std::endl;
            } catch (const std::exception& e) {
                std::cout << "LIST FAILED " << e.what() << std::endl;
            }
            const QString orderNo = QStringLiteral("%1-%2").arg(tag).arg(round);
            const FormSaveReply saved = saveCustomerWithNewOrder(client, customer, orderNo, "10");
            std::cout << (saved.ok ? "SAVED " : "FAILED ") << orderNo.toStdString() << ' ' << saved.error.toStdString()
                      << std::endl;
            const QStringList unlock =
                send(client, "SERVER_AG", "unlock_data", {"", "CUSTOMER", customer, "CUSTOMER_E.FM"});
            std::cout << "UNLOCK " << unlock.join(u' ').toStdString() << std::endl;
        }
    });
}

// The host's side: the demo in this process with its desktop, the clients as processes.
TEST(DatabaseBusySoak, TheHostAndTwoClientsSaveEverythingWhileListsStayOpenAndTheSchedulerTicks)
{
    // The forms show their widgets, so the mouse and the keys reach them as a user's do.
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    if (qEnvironmentVariableIsSet(kClientRole))
        GTEST_SKIP() << "a client process";
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(kPassword));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    const auto value = [&](const QString& sql) { return test::DemoDatabaseValue(database, sql); };
    // The scheduler ticks every second instead of every minute.
    runOn(database, "UPDATE OV_PARAM SET PVAL = '1' WHERE PCODE = 'OV_SCHEDULER_TIMER_SEC'");
    runOn(database,
          "INSERT INTO OV_USER (UNAME, NUNAME, UPASSWORD, USTATUS, ISADMIN, ISDEVELOPER) VALUES ('clerk', 'clerk', :P, "
          "'Logged Out', '0', '0')",
          HashPassword(kClerkPassword, 1000));
    const auto keyOf = [&](const char* code) {
        return value(QStringLiteral("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = '%1'").arg(code));
    };
    const QString hostCustomer = keyOf("C001");
    const QStringList adminCustomers{keyOf("C002"), keyOf("C003")};
    const QStringList clerkCustomers{keyOf("C004"), keyOf("C005")};
    const int port = RegistryKey(RegistryStore(demo.registry), QStringLiteral("Software\\zentravel\\DEMO\\"), false)
                         .ReadString(QStringLiteral("DovaRuzirServerPort"))
                         .toInt();
    ASSERT_GT(port, 0);

    auto person = std::make_shared<test::MessageKeeper>();
    int hostSaves = 0;
    QString adminOutput, clerkOutput;
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        // The window's first activation starts the host's scheduler, as on a desktop.
        appl.MainFormActivated();
        SoakClientProcess admin(demo.root.filePath("client-admin"),
                                {"admin", kPassword, QString::number(port), "A", adminCustomers.join(u',')});
        SoakClientProcess clerk(demo.root.filePath("client-clerk"),
                                {"clerk", kClerkPassword, QString::number(port), "K", clerkCustomers.join(u',')});
        const QString openList =
            QStringLiteral("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM;CP=Customers\",\"WORK.CUSTOMER\")");
        const QString openCustomer =
            "call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"" + hostCustomer
            + "=CUSTOMER\")";
        // A report stays open on the host's desktop through the whole run, as users leave them.
        appl.Services.RunScript(
            QStringLiteral("call OpenFormTop(\"ptReport\",\"CUSTREP.FM;CP=Customers by country\",\"\")"),
            *appl.MainContext, nullptr);
        EXPECT_NE(appl.Services.FindFormByResName("CUSTREP.FM"), nullptr) << "the report did not open";
        QElapsedTimer timer;
        timer.start();
        // Until both clients are done and the host has saved a few times (bounded: a hang
        // ends the test, it does not stall it).
        while ((!(admin.Finished() && clerk.Finished()) || hostSaves < 3) && timer.elapsed() < 240000) {
            // The customer list opens on the host's own session and stays open (read in
            // part), while the clients and the scheduler write.
            appl.Services.RunScript(openList, *appl.MainContext, nullptr);
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(25);
            }
            admin.Output();  // read as it comes: a full pipe would stop a client
            clerk.Output();
            // The host's user opens a customer (its lock taken), changes it and saves.
            appl.Services.RunScript(openCustomer, *appl.MainContext, nullptr);
            TDForm* form = appl.Services.FindFormByResName("CUSTOMER_E.FM");
            TEdit1* field = form ? test::fieldOf(*form, "CUSTOMER", "NOTES") : nullptr;
            if (!form || !field) {
                ADD_FAILURE() << "the customer form did not open";
                break;
            }
            EXPECT_TRUE(form->HoldsRecordLock()) << person->shown.join('\n').toStdString();
            // Typed into the notes, then a click into the name leaves them.
            if (!test::showFormWindow(form)) {
                ADD_FAILURE() << "the customer form shows nothing";
                break;
            }
            test::typeInto(*form, *field, QStringLiteral("host save %1").arg(++hostSaves));
            test::clickInto(*test::fieldOf(*form, "CUSTOMER", "NAME"));
            if (::testing::Test::HasFatalFailure())
                break;
            appl.Services.RunScript("call CloseForm(\"1\")", *appl.MainContext, form);
            if (TDForm* list = appl.Services.FindFormByResName("CUSTOMER_B.FM"))
                appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, list);
            EXPECT_EQ(value("SELECT NOTES FROM CUSTOMER WHERE CUSTOMER = " + hostCustomer),
                      QStringLiteral("host save %1").arg(hostSaves))
                << person->shown.join('\n').toStdString();
        }
        EXPECT_NE(appl.Services.FindFormByResName("CUSTREP.FM"), nullptr) << "the report left open was closed";
        adminOutput = admin.Output();
        clerkOutput = clerk.Output();
        EXPECT_TRUE(admin.Finished() && clerk.Finished()) << "the clients did not finish in 240 s";
        EXPECT_EQ(admin.ExitCode(), 0) << adminOutput.toStdString();
        EXPECT_EQ(clerk.ExitCode(), 0) << clerkOutput.toStdString();
        return 0;
    });

    EXPECT_GE(hostSaves, 2) << "the host saved too few times to have met the clients' writes";
    for (const QString& shown : person->shown)
        EXPECT_FALSE(shown.contains(kLocked, Qt::CaseInsensitive)) << shown.toStdString();
    EXPECT_FALSE(adminOutput.contains(kLocked)) << adminOutput.toStdString();
    EXPECT_FALSE(clerkOutput.contains(kLocked)) << clerkOutput.toStdString();
    // Every client save landed, each with its order line.
    for (const auto& [tag, output] : {std::pair{QStringLiteral("A"), adminOutput}, {QStringLiteral("K"), clerkOutput}})
        for (int round = 0; round < kClientRounds; ++round) {
            const QString orderNo = QStringLiteral("%1-%2").arg(tag).arg(round);
            EXPECT_TRUE(output.contains("SAVED " + orderNo + ' ')) << output.toStdString();
            EXPECT_EQ(value("SELECT COUNT(*) FROM ORDERS WHERE ORDER_NO = '" + orderNo + "'"), "1")
                << orderNo.toStdString();
        }
    // Nor did any log of the host or the clients record the refusal.
    for (QDirIterator it(demo.root.path(), {"*.log", "*.LOG"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(QString::fromUtf8(f.readAll()).contains(kLocked)) << f.fileName().toStdString();
        }
    }
}

}  // namespace
}  // namespace zentra
