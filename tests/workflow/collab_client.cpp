// One user's desktop client of the demo host, a process of its own, driven line by line on
// its standard input by the test that started it (offscreen). It logs in as the user the
// arguments name and then, for each line, acts as that user would and answers with what
// its screen holds, ending each answer with a line "done":
//   menu <top>|<item>           chooses the item of the main window's menu
//   open <customer key>         opens the customer's record form (what a double click in the list opens)
//   type <field> <text>         clicks into the customer form's field, types the text and leaves it by Tab
//   click <name>                clicks the customer form's button of that name
//   chat <chat> <text>          types the line into the chat window and clicks "Post" ("!text":
//                               ticks "Urgent" first)
//   lines <chat>                the chat window's cells, one per line ("no window" without one)
//   rows <form file>            the rows of that list form's first group ("no list" without one)
//   poll                        the client's idle moments: they fetch what the server queued for it
//   grab <file>                 the main window saved as a picture
//   shown                       what the program told the user since the last "shown"
//   quit
// Usage: collab_client <login> <password>; the registry root comes from the environment.

#include "app/start_application.h"
#include "application/appl.h"
#include "application/appl_idle.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "shell/main_form.h"
#include "tests/support/form_keys.h"
#include "workflow/activity/chat_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace zentra {
namespace {

std::mutex g_outLock;

void say(const QString& line)
{
    std::lock_guard guard(g_outLock);
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The user at this screen: logs in with the given name and password, says yes to every
// question, and keeps what is shown for "shown".
class StdioUser : public UserInteraction {
public:
    StdioUser(QString login, QString password) : m_login(std::move(login)), m_password(std::move(password)) {}
    bool Login(TZThread& context) override
    {
        context.LoginName = m_login;
        context.Password = m_password;
        return true;
    }
    bool Ask(const QString&, const QString&, const QStringList&, const QString&, const QString&) override
    {
        return true;
    }
    bool Confirm(const QString&) override { return true; }
    void ShowMessage(const QString& code, const QString& text) override { shown << code + u':' + text; }
    QStringList shown;

private:
    QString m_login;
    QString m_password;
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QWidget* mainWidget(TDAppl& appl)
{
    return test::widgetOf(dynamic_cast<TZMainForm*>(appl.MainForm.get()));
}

TDForm* customerForm(TDAppl& appl)
{
    return appl.Services.FindFormByResName ? appl.Services.FindFormByResName(QStringLiteral("CUSTOMER_E.FM")) : nullptr;
}

QString chooseMenu(TDAppl& appl, const QString& path)
{
    auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMenuItem* item = window && window->Menu() ? window->Menu()->Items() : nullptr;
    for (const QString& caption : path.split(u'|'))
        item = item ? item->Find(caption) : nullptr;
    if (!item)
        return QStringLiteral("no menu item ") + path;
    item->Click();
    return {};
}

QString typeInto(TDAppl& appl, const QString& field, const QString& text)
{
    TDForm* form = customerForm(appl);
    TEdit1* edit = form ? test::fieldOf(*form, QStringLiteral("CUSTOMER"), field) : nullptr;
    QWidget* widget = edit ? test::widgetOf(edit->Editor()) : nullptr;
    if (!widget)
        return QStringLiteral("no field ") + field;
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(widget, text);
    QTest::keyClick(widget, Qt::Key_Tab);
    return {};
}

// The customer form's button of that name, clicked.
QString clickButton(TDAppl& appl, const QString& name)
{
    TDForm* form = customerForm(appl);
    auto* button = form ? dynamic_cast<TControl*>(form->FindComponent(name)) : nullptr;
    if (!button)
        return QStringLiteral("no button ") + name;
    button->Click();
    return {};
}

QString postLine(const QString& chat, const QString& text)
{
    TChatWindow* window = TChatWindow::Find(chat);
    QWidget* input = window ? test::widgetOf(window->Input()) : nullptr;
    if (!input)
        return QStringLiteral("no chat window ") + chat;
    // A line written "!text" is marked urgent first, by a click on the check box.
    const bool urgent = text.startsWith(u'!');
    if (urgent && test::widgetOf(window->Urgent()))
        QTest::mouseClick(test::widgetOf(window->Urgent()), Qt::LeftButton);
    QTest::mouseClick(input, Qt::LeftButton);
    QTest::keyClicks(input, urgent ? text.mid(1) : text);
    for (int i = 0; i < window->ComponentCount(); ++i)
        if (auto* post = dynamic_cast<TButton*>(window->Components(i)); post && post->Name() == u"SubmitBtn")
            if (QWidget* button = test::widgetOf(post)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return {};
            }
    return QStringLiteral("no Post button");
}

// The rows of a list form's first group, the fields of each joined by "|".
void listRows(TDAppl& appl, const QString& formFile)
{
    TDForm* form = appl.Services.FindFormByResName ? appl.Services.FindFormByResName(formFile) : nullptr;
    db::Dataset* rows = form && !form->DataGroups().empty() ? form->DataGroups()[0]->MainRows() : nullptr;
    if (!rows) {
        say(QStringLiteral("no list"));
        return;
    }
    for (rows->first(); !rows->eof(); rows->next()) {
        QStringList values;
        for (int i = 0; i < rows->fieldCount(); ++i)
            values << rows->field(i).asString();
        say(values.join(u'|'));
    }
}

void chatLines(const QString& chat)
{
    TChatWindow* window = TChatWindow::Find(chat);
    if (!window) {
        say(QStringLiteral("no window"));
        return;
    }
    for (int row = 0; row < window->Lines()->RowCount(); ++row)
        say(window->Lines()->Cells(0, row).simplified());
}

// Runs the lines of standard input until "quit" or its end; returns the exit code.
int serve(TDAppl& appl, StdioUser& user)
{
    std::mutex lock;
    QStringList pending;
    bool ended = false;
    std::thread reader([&] {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::lock_guard guard(lock);
            pending << QString::fromStdString(line);
        }
        std::lock_guard guard(lock);
        ended = true;
    });
    reader.detach();
    say(QStringLiteral("ready ") + appl.MainContext->UserName);
    say(QStringLiteral("done"));
    for (;;) {
        settle();
        QString line;
        {
            std::lock_guard guard(lock);
            if (pending.isEmpty() && ended)
                return 0;
            if (!pending.isEmpty())
                line = pending.takeFirst();
        }
        if (line.isEmpty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        const QString verb = line.section(u' ', 0, 0);
        const QString rest = line.section(u' ', 1);
        QString fault;
        if (verb == u"quit") {
            say(QStringLiteral("done"));
            return 0;
        } else if (verb == u"menu") {
            fault = chooseMenu(appl, rest);
        } else if (verb == u"open") {
            appl.Services.RunScript(QStringLiteral("call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\","
                                                   "\"WORK.CUSTOMER\",\"1\",\"%1=CUSTOMER\")")
                                        .arg(rest.toInt()),
                                    *appl.MainContext, nullptr);
            if (!customerForm(appl))
                fault = QStringLiteral("the customer form did not open");
        } else if (verb == u"type") {
            fault = typeInto(appl, rest.section(u' ', 0, 0), rest.section(u' ', 1));
        } else if (verb == u"click") {
            fault = clickButton(appl, rest);
        } else if (verb == u"chat") {
            fault = postLine(rest.section(u' ', 0, 0), rest.section(u' ', 1));
        } else if (verb == u"rows") {
            listRows(appl, rest);
        } else if (verb == u"lines") {
            settle();
            chatLines(rest);
        } else if (verb == u"poll") {
            // Each idle moment fetches one queued command: a few moments fetch what waits.
            for (int i = 0; i < 5; ++i) {
                ApplicationIdleAfter(appl, 60);
                settle();
            }
        } else if (verb == u"grab") {
            settle();
            QWidget* window = mainWidget(appl);
            if (!window || !window->grab().save(rest))
                fault = QStringLiteral("no picture of the main window");
        } else if (verb == u"shown") {
            for (const QString& text : user.shown)
                say(QStringLiteral("shown ") + text);
            user.shown.clear();
        } else {
            fault = QStringLiteral("unknown line ") + line;
        }
        settle();
        if (!fault.isEmpty())
            say(QStringLiteral("fault ") + fault);
        say(QStringLiteral("done"));
    }
}

}  // namespace
}  // namespace zentra

int main(int argc, char** argv)
{
    using namespace zentra;
    QApplication qt(argc, argv);
    if (argc < 3) {
        std::fputs("usage: collab_client <login> <password>\n", stderr);
        return 2;
    }
    auto user = std::make_shared<StdioUser>(QString::fromUtf8(argv[1]), QString::fromUtf8(argv[2]));
    SetGuiMode(true);
    ui::SetInteractive(true);
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    appl.User = user;
    // What the program tells its user goes to this user, never to a modal box nobody answers.
    appl.Services.ShowUserMessage = [user](const QString& key, const QString& text) { user->ShowMessage(key, text); };
    int code = 1;
    appl.Services.RunMessageLoop = [&] {
        code = serve(appl, *user);
        return code;
    };
    const int started = appl.Start({QStringLiteral("DEMO")});
    if (appl.MainContext)
        appl.TerminateSession(*appl.MainContext);
    appl.State<MainThreadPosts>().Close();
    return started == 0 ? code : started;
}
