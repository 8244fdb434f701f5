// Opening and closing run-time forms: every mode word, the order of the steps as the
// form's own code and the table events see them, a form its start closes, unsaved data
// on closing, and forms that cannot open.

#include "application/menu_click.h"
#include "core/context/gui_mode.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/ui/application.h"
#include "platform/ui/peer.h"
#include "script/host.h"
#include "script/procedure.h"
#include "script/script_error.h"
#include "storage/query/zquery_client.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/screen_input.h"

#include <QApplication>
#include <QImage>
#include <QRect>
#include <QWidget>

namespace zentra::test {
namespace {

// Each event procedure notes its own name.
QStringList RecordingCode(const QStringList& extraFormStart = {})
{
    QStringList code{"lib"};
    for (const char* event :
         {"Panels_Start()", "Rep_Start()", "Form_Prepared()", "Form_End(key)", "Form_AfterStay()", "Form_Close()"}) {
        const QString header = QString::fromLatin1(event);
        code << QStringLiteral("proc ") + header
             << QStringLiteral("  call Note(\"%1\")").arg(header.section(u'(', 0, 0)) << QStringLiteral("end");
    }
    code << QStringLiteral("proc Form_Start(ref)") << QStringLiteral("  call Note(\"Form_Start\")") << extraFormStart
         << QStringLiteral("end");
    return code;
}

class FormOpen : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // The server's answer to a save: stored, with the record's key.
        server->State<ServerAgentLink>().Send = [this](TZThread&, const QString& action, const QStringList&) {
            saves << action;
            return QStringList{"1", "ok", "1", ""};
        };
    }
    static QStringList args(const char* mode, const QString& link = QStringLiteral("1=CUST_ID"))
    {
        return {QString::fromLatin1(mode), QStringLiteral("CUSTOMER_E.FM;CP=Customer"), QStringLiteral("WORK.CUSTOMER"),
                QStringLiteral("1"), link};
    }
    int openForms() const
    {
        int count = 0;
        for (int i = 0; i < Screen()->FormCount(); ++i)
            count += dynamic_cast<TDForm*>(Screen()->Forms(i)) ? 1 : 0;
        return count;
    }
    QStringList saves;
};

TEST_F(FormOpen, TheStepsOfOpeningAndClosingRunInTheirOrder)
{
    const QStringList opening{"Panels_Start", "Form_Start", "Rep_Start", "4001", "Form_Prepared"};
    const struct {
        const char* mode;
        FormCloseRequest close;
        QStringList closing;
        bool staysOpen;
    } cases[] = {
        {"ptEdit", {true, false, false, false}, {"4002", "4003", "4004", "Form_End", "Form_Close"}, false},
        {"ptEdit", {}, {"4004", "Form_Close"}, false},
        {"ptAppend", {true, false, true, false}, {"4002", "4003", "4004", "Form_End", "Form_AfterStay"}, true},
        {"ptBrowse", {}, {"4004", "Form_Close"}, false},
    };
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, RecordingCode()));
    for (const auto& c : cases) {
        events.clear();
        TDForm* form = open(args(c.mode));
        ASSERT_TRUE(form) << c.mode;
        EXPECT_EQ(events, opening) << c.mode;
        EXPECT_TRUE(form->IsOpened());
        events.clear();
        // The user has left the first field before saving.
        TWinControl* firstField = form->ActiveControl();
        form->SetActiveControl(nullptr);
        EXPECT_TRUE(runtime->CloseForm(form, c.close));
        EXPECT_EQ(events, c.closing) << c.mode;
        EXPECT_EQ(openForms(), c.staysOpen ? 1 : 0) << c.mode;
        if (c.staysOpen) {
            EXPECT_FALSE(form->IsSaved());  // it may save again
            // The next record is typed from the first field.
            ASSERT_NE(firstField, nullptr);
            EXPECT_EQ(form->ActiveControl(), firstField);
            runtime->CloseForm(form, {});
        }
    }
}

// The "next" button hands a workflow step on: it shows on a form opened by a procedure of
// a step still open, directly or through the browse that procedure opened, and is hidden
// on any other form and once the step's agent says it is finished.
TEST_F(FormOpen, TheNextButtonShowsOnlyOnAFormServingAnOpenStep)
{
    FormSpec spec = customerForm(TTask::ptEdit, {});
    spec.Buttons.push_back(
        {QStringLiteral("Next"), QStringLiteral("call Note(\"next\")"), QStringLiteral("next"), 10, 10});
    writeForm(QStringLiteral("CUSTOMER_E.FM"), spec);
    InMemoryAgent step;
    TProcedure procedure(*engine);
    procedure.SetStepAgent(&step);
    const auto nextShown = [](TDForm& form) {
        auto* next = dynamic_cast<TControl*>(form.FindComponent(u"next"));
        return next && next->Visible();
    };
    const auto openFrom = [&](TProcedure* caller, const char* mode = "ptEdit") {
        FormOpenRequest request;
        request.Session = app.MainContext;
        request.Arguments = args(mode);
        request.CallerProcedure = caller;
        return runtime->OpenForm(request);
    };

    TDForm* plain = openFrom(nullptr);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(nextShown(*plain)) << "a form outside any step offers next";
    runtime->CloseForm(plain, {});

    TDForm* stepForm = openFrom(&procedure);
    ASSERT_TRUE(stepForm);
    EXPECT_TRUE(nextShown(*stepForm));
    runtime->CloseForm(stepForm, {});

    // A record opened from the step's browse serves the step too.
    TDForm* browse = openFrom(&procedure, "ptBrowse");
    ASSERT_TRUE(browse);
    TDForm* record = openFrom(nullptr);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Caller(), browse);
    EXPECT_TRUE(nextShown(*record));
    runtime->CloseForm(record, {});
    runtime->CloseForm(browse, {});

    step.SetVar(QStringLiteral("FINISHED"), QStringLiteral("1"), 0);
    TDForm* finished = openFrom(&procedure);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(nextShown(*finished)) << "a finished step still offers next";
    runtime->CloseForm(finished, {});
}

TEST_F(FormOpen, EveryModeWordOpensHeadless)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    const struct {
        const char* mode;
        bool open;
        bool shown;
    } cases[] = {
        {"ptBrowse", true, true},  {"ptEdit", true, true},        {"ptAppend", true, true},
        {"ptDelete", true, true},  {"ptBrowseEdit", true, false}, {"ptReport", true, true},
        {"ptGeneral", true, true}, {"ptPrint", false, false},     {"ptbrowse", false, false},
    };
    for (const auto& c : cases) {
        user->shown.clear();
        TDForm* form = open(args(c.mode));
        EXPECT_EQ(form != nullptr, c.open) << c.mode;
        if (form) {
            EXPECT_EQ(form->Mode(), *TaskFromModeWord(QString::fromLatin1(c.mode)));
            EXPECT_EQ(form->Visible(), c.shown) << c.mode;
            if (int(form->Mode()) < int(TTask::ptSelect)) {  // the caption of the option text, with the mode's word
                EXPECT_TRUE(form->Caption().startsWith(u"Customer")) << form->Caption().toStdString();
            }
            EXPECT_EQ(form->Tag(), -111);
            EXPECT_EQ(runtime->FByResName(QStringLiteral("customer_e.fm")), form);
            runtime->CloseForm(form, {});
        }
        EXPECT_EQ(openForms(), 0) << c.mode;
    }
    // A word that names no mode opens nothing and says so.
    EXPECT_EQ(user->shown.size(), 1);
}

TEST_F(FormOpen, ThePendingStepGoesToTheNextFormThatAddsARecordOnce)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    MenuClickState& clicks = MenuClicksOf(app);
    clicks.PendingStep = true;
    clicks.PendingStepText = QStringLiteral("4711");
    // Forms of other modes leave it waiting, whichever item opened them.
    for (const char* mode : {"ptBrowse", "ptEdit", "ptDelete"}) {
        TDForm* form = open(args(mode));
        ASSERT_NE(form, nullptr) << mode;
        EXPECT_TRUE(form->PendingAppendValue().isEmpty()) << mode;
        EXPECT_TRUE(clicks.PendingStep) << mode;
        runtime->CloseForm(form, {});
    }
    TDForm* adding = open(args("ptAppend"));
    ASSERT_NE(adding, nullptr);
    EXPECT_EQ(adding->PendingAppendValue(), "4711");
    EXPECT_FALSE(clicks.PendingStep);
    EXPECT_TRUE(clicks.PendingStepText.isEmpty());
    runtime->CloseForm(adding, {});
    // Taken once: the next form that adds a record gets none.
    TDForm* next = open(args("ptAppend"));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->PendingAppendValue().isEmpty());
    runtime->CloseForm(next, {});
}

TEST_F(FormOpen, AFormItsStartClosesGoesBeforeAnythingElseRuns)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"),
              customerForm(TTask::ptEdit, RecordingCode({QStringLiteral("  call CloseForm()")})));
    EXPECT_EQ(open(args("ptEdit")), nullptr);
    EXPECT_EQ(events, (QStringList{"Panels_Start", "Form_Start", "4004", "Form_Close"}));
    EXPECT_EQ(openForms(), 0);
}

TEST_F(FormOpen, EditedDataIsNeverDroppedSilently)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    TDForm* form = open(args("ptEdit"));
    ASSERT_TRUE(form);
    form->SetModified(true);  // the user typed into a field

    // Asked once, the user cancels and keeps the form; nobody to ask (a headless run)
    // keeps it too.
    user->closeAnswer = UnsavedChanges::Cancel;
    EXPECT_FALSE(runtime->CloseForm(form, {}));
    EXPECT_EQ(user->asked, (QStringList{"save changes of Customer : frm_modify"}));
    app.User.reset();
    EXPECT_FALSE(runtime->CloseForm(form, {}));
    EXPECT_EQ(openForms(), 1);
    EXPECT_TRUE(saves.isEmpty());

    // Saving closes it.
    app.User = user;
    EXPECT_TRUE(runtime->CloseForm(form, {true, false, false, false}));
    EXPECT_EQ(saves, QStringList{"SaveFormData"});
    EXPECT_EQ(openForms(), 0);
}

// A form takes at most 31 open arguments: with 31 every one reaches the form and its data
// group's parameters; a 32nd is refused as a range error before anything starts.
TEST_F(FormOpen, ThirtyOneOpenArgumentsReachTheFormAndAThirtySecondIsRefusedUntouched)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    int started = 0;
    runtime->Ports.FormsStarted = [&] { ++started; };
    QStringList full = args("ptEdit");
    while (full.size() < 31)
        full << QStringLiteral("P%1").arg(full.size());

    TDForm* form = open(full);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->OpenArguments(), full);
    ASSERT_FALSE(form->DataGroups().empty());
    const QStringList parameters = form->DataGroups().front()->OpenArgumentList();
    EXPECT_EQ(parameters.mid(0, full.size() - 2), full.mid(2));  // the source onwards, to the 31st
    EXPECT_EQ(started, 1);
    runtime->CloseForm(form, {});

    QStringList past = full;
    past << QStringLiteral("P31");
    user->shown.clear();
    TDForm* const before = runtime->OpenedLast();
    try {
        open(past);
        ADD_FAILURE() << "a form took 32 open arguments";
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.message(), "Range check error");
    }
    EXPECT_EQ(openForms(), 0);
    EXPECT_EQ(runtime->OpenedLast(), before);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(user->shown.isEmpty());
}

TEST_F(FormOpen, AFormThatCannotOpenSaysWhyOnceAndLeavesNothingBehind)
{
    FormSpec wrongField = customerForm(TTask::ptEdit, {});
    wrongField.Groups[0].Fields[1].Field = QStringLiteral("NO_SUCH_FIELD");
    writeForm(QStringLiteral("WRONG_E.FM"), wrongField);
    FormSpec wrongTable = customerForm(TTask::ptEdit, {});
    wrongTable.Groups[0].Table = QStringLiteral("NO_SUCH_TABLE");
    writeForm(QStringLiteral("NOTABLE_E.FM"), wrongTable);

    for (const char* file : {"WRONG_E.FM", "NOTABLE_E.FM", "ABSENT_E.FM"}) {
        user->shown.clear();
        QStringList arguments = args("ptEdit");
        arguments[1] = QString::fromLatin1(file);
        EXPECT_EQ(open(arguments), nullptr) << file;
        ASSERT_EQ(user->shown.size(), 1) << file;
        EXPECT_TRUE(user->shown[0].contains(QString::fromLatin1(file))) << user->shown[0].toStdString();
        EXPECT_EQ(openForms(), 0);
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER")), "3");
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

TEST_F(FormOpen, ARecordFormShowsItsRecordWithTheLookedUpText)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    TDForm* form = open(args("ptEdit", QStringLiteral("2=CUST_ID")));
    ASSERT_TRUE(form);
    QStringList shown;
    for (TEdit1* field : form->GroupPanel(0)->Fields())
        shown << field->EditorText();
    EXPECT_EQ(shown, (QStringList{"Beta", "Nicosia", "Cyprus"}));
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

// Dark pixels inside a control's rectangle of a picture: its text.
int DarkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
    return dark;
}

TEST_F(FormOpen, ARecordFormDrawsTheValuesOfItsFields)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    TDForm* form = open(args("ptEdit", QStringLiteral("2=CUST_ID")));
    ASSERT_TRUE(form);
    TDPanel* panel = form->GroupPanel(0);
    const QImage picture = form->RenderImage();
    for (TEdit1* field : panel->Fields()) {
        const TPoint at = field->Editor()->ClientToParent({0, 0}, form);
        const QRect area(at.X + 3, at.Y + 3, field->Width() - 6, field->Height() - 6);
        EXPECT_GT(DarkPixels(picture, area), 10) << field->Source().FieldName.toStdString();
    }
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

TEST_F(FormOpen, ADocumentCopiedFromOneFormIsPastedIntoANewOne)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    TDForm* source = open(args("ptEdit", QStringLiteral("2=CUST_ID")));
    ASSERT_TRUE(source);
    engine->RunCommandText(QStringLiteral("call CopyTrans()"), source, ctx);
    runtime->CloseForm(source, {});

    TDForm* target = open(args("ptAppend", QStringLiteral("?=CUST_ID")));
    ASSERT_TRUE(target);
    engine->RunCommandText(QStringLiteral("call PasteTrans()"), target, ctx);
    QStringList shown;
    for (TEdit1* field : target->GroupPanel(0)->Fields())
        shown << field->EditorText();
    EXPECT_EQ(shown.mid(0, 2), (QStringList{"Beta", "Nicosia"})) << RunState().LastError.toStdString();
    EXPECT_EQ(target->DataGroups()[0]->GetFieldText(QStringLiteral("NAME")), "Beta");
    runtime->CloseForm(target, {});
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

TEST_F(FormOpen, AModalFormRunsItsModalLoopAndKeepsItsCodeAfterClosing)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, RecordingCode()));
    int loops = 0;
    ui::SetModalHandler([&loops](TCustomForm*) {
        ++loops;
        return mrOk;
    });
    TDForm* form = open(args("ptEdit"), true);
    ui::SetModalHandler(nullptr);
    ASSERT_TRUE(form);
    EXPECT_EQ(loops, 1);
    EXPECT_TRUE(form->OpenedModal());
    EXPECT_FALSE(form->IsOpened());  // the steps after the modal loop do not run for it
    EXPECT_EQ(events.last(), "Form_Prepared");
    TProcedure* code = form->Code();
    TCloseAction action = caNone;
    form->FormClose(action);
    EXPECT_EQ(form->Code(), code);  // a modal form keeps its code
    runtime->CloseForm(form, {});
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

TEST_F(FormOpen, AFieldTheUserLeftChangedPostsItsTextAndMarksTheForm)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    TDForm* form = open(args("ptEdit", QStringLiteral("2=CUST_ID")));
    ASSERT_TRUE(form);
    const std::vector<TEdit1*> fields = form->GroupPanel(0)->Fields();
    ASSERT_EQ(fields.size(), 3u);
    form->FocusControl(fields[0]->Editor());
    EXPECT_EQ(form->CurrentEdit(), fields[0]);
    form->FocusControl(fields[1]->Editor());  // left unchanged: nothing happens
    EXPECT_FALSE(form->IsModified());
    fields[1]->SetEditorText(QStringLiteral("Limassol"));
    form->FocusControl(fields[0]->Editor());
    EXPECT_TRUE(form->IsModified());
    EXPECT_EQ(form->DataGroups()[0]->GetFieldText(QStringLiteral("CITY")), "Limassol");

    // Closing without saving asks once; Cancel keeps the form and its edit.
    user->closeAnswer = UnsavedChanges::Cancel;
    EXPECT_FALSE(runtime->CloseForm(form, {}));
    EXPECT_EQ(user->asked, (QStringList{"save changes of Customer : frm_modify"}));
    EXPECT_EQ(form->DataGroups()[0]->GetFieldText(QStringLiteral("CITY")), "Limassol");
    EXPECT_TRUE(runtime->CloseForm(form, {true, false, false, false}));
}

// The one close question's three answers, each asked once: whether the form closes, is
// saved, and keeps the edit.
TEST_F(FormOpen, TheCloseQuestionSavesLetsGoOrKeepsTheEdit)
{
    struct Case {
        UnsavedChanges answer;
        bool closes, saved;
    };
    const Case cases[] = {{UnsavedChanges::Save, true, true},
                          {UnsavedChanges::Discard, true, false},
                          {UnsavedChanges::Cancel, false, false}};
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        TDForm* form = open(args("ptEdit", QStringLiteral("2=CUST_ID")));
        ASSERT_TRUE(form);
        const std::vector<TEdit1*> fields = form->GroupPanel(0)->Fields();
        form->FocusControl(fields[1]->Editor());
        fields[1]->SetEditorText(QStringLiteral("Limassol"));
        form->FocusControl(fields[0]->Editor());
        ASSERT_TRUE(form->HasUnsavedChanges());
        user->asked.clear();
        saves.clear();
        user->closeAnswer = c.answer;
        EXPECT_EQ(runtime->CloseForm(form, {}), c.closes);
        EXPECT_EQ(user->asked.size(), 1) << user->asked.join(", ").toStdString();
        EXPECT_EQ(saves.size(), c.saved ? 1 : 0);
        EXPECT_EQ(openForms(), c.closes ? 0 : 1);
        if (!c.closes) {
            EXPECT_EQ(form->DataGroups()[0]->GetFieldText(QStringLiteral("CITY")), "Limassol");
            user->closeAnswer = UnsavedChanges::Discard;
            EXPECT_TRUE(runtime->CloseForm(form, {}));
        }
    }
}

// A save the server refuses or does not answer, asked for by a click on the form's Save
// button: the user reads the reason once, and the form stays open with the typed text.
TEST_F(FormOpen, ARefusedSaveSaysWhyOnceAndKeepsTheForm)
{
    const QString reason = QString::fromUtf8("Το Ημερολόγιο έχει κλειδωμένη την 1/3/2026 !");
    struct Case {
        const char* what;
        QStringList reply;
        QString shown;
    };
    const Case cases[] = {
        {"refused by the server", {"1", "error", reason, ""}, QStringLiteral("A_USERS_MESSAGE:") + reason},
        {"no answer", {}, QStringLiteral("A_USERS_MESSAGE:The server did not answer the save")},
    };
    FormSpec spec = customerForm(TTask::ptEdit, {});
    FormButtonSpec save;
    save.Caption = QStringLiteral("Save");
    save.Name = QStringLiteral("SaveButton");
    save.Command = QStringLiteral("call CloseForm(True)");
    save.Left = 320;
    save.Top = 10;
    save.Width = 60;
    save.TabNumber = 3;
    spec.Groups[0].Buttons.push_back(save);
    writeForm(QStringLiteral("CUSTOMER_E.FM"), spec);
    // The form on real widgets, for a user, whose click runs the button's command.
    ui::SetInteractive(true);
    SetGuiMode(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) {
        SetGuiMode(false);
        ui::SetInteractive(false);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server->State<ServerAgentLink>().Send = [&](TZThread&, const QString& action, const QStringList&) {
            saves << action;
            return c.reply;
        };
        TDForm* form = open(args("ptEdit", QStringLiteral("2=CUST_ID")));
        ASSERT_TRUE(form);
        form->Show();
        const std::vector<TEdit1*> fields = form->GroupPanel(0)->Fields();
        form->FocusControl(fields[1]->Editor());
        fields[1]->SetEditorText(QStringLiteral("Limassol"));
        auto* button = dynamic_cast<TControl*>(form->FindComponent(QStringLiteral("SaveButton")));
        ASSERT_TRUE(button && button->Peer());
        QWidget* widget = button->Peer()->Widget();
        ASSERT_NE(widget, nullptr);
        user->shown.clear();
        ASSERT_NO_FATAL_FAILURE(screen::Click(widget));
        EXPECT_EQ(user->shown, QStringList{c.shown});
        EXPECT_EQ(openForms(), 1);
        EXPECT_EQ(form->DataGroups()[0]->GetFieldText(QStringLiteral("CITY")), "Limassol");
        user->closeAnswer = UnsavedChanges::Discard;
        EXPECT_TRUE(runtime->CloseForm(form, {}));
    }
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

// The form opened last is hidden (its script hid it) and the user clicks into the one below
// it: the form left behind stops being the current form of scripts, the one in front is.
TEST_F(FormOpen, TheFormLeftBehindGivesTheCurrentFormBackToTheTopForm)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    ui::SetInteractive(true);
    SetGuiMode(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) {
        SetGuiMode(false);
        ui::SetInteractive(false);
    });
    TDForm* below = open(args("ptEdit", QStringLiteral("1=CUST_ID")));
    ASSERT_TRUE(below);
    below->Show();
    TDForm* above = open(args("ptEdit", QStringLiteral("2=CUST_ID")));
    ASSERT_TRUE(above);
    above->Show();
    QCoreApplication::processEvents();
    ASSERT_EQ(runtime->OpenedLast(), above);
    ASSERT_TRUE(below->Peer() && above->Peer());
    QWidget* belowWindow = below->Peer()->Widget()->window();
    QWidget* aboveWindow = above->Peer()->Widget()->window();
    QApplication::setActiveWindow(aboveWindow);
    QCoreApplication::processEvents();

    above->Hide();
    ASSERT_NO_FATAL_FAILURE(screen::Click(belowWindow));
    EXPECT_EQ(runtime->OpenedLast(), below);
}

}  // namespace
}  // namespace zentra::test
