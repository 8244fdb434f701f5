// The script families that drive forms, run as scripts against open run-time forms: each
// case is a script and what it must have done to the component model (fields, labels,
// memos, bars, the pictures forms render, the application's open-option queue).

#include "app/builtin_ports_wiring.h"
#include "app/form_ports_wiring.h"
#include "builtins/forms/fill_target.h"
#include "builtins/forms/form_access.h"
#include "builtins/forms/form_command_families.h"
#include "builtins/forms/input_form.h"
#include "builtins/register_builtins.h"
#include "builtins/script_classes.h"
#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/tool_panel.h"
#include "platform/base/ini_file.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/grids.h"
#include "platform/ui/std_controls.h"
#include "script/procedure.h"
#include "script/script_error.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/idle_main_form.h"

#include <QImage>

#include <functional>

namespace zentra::test {
namespace {

// The script host of the tests: what scripts trace and show is kept.
class RecordingHost : public ScriptHost {
public:
    // Messages are kept as key, colon, argument, so a test can compare both parts in one text.
    QStringList traces, shown;
    void WriteTrace(const QString& line) override { traces << line; }
    void ShowUserMessage(const QString& key, const QString& arg) override { shown << key + u':' + arg; }
};

// Opens one customer form in edit mode on a real engine for each test. Commands go through run(),
// which gives back the error text, and expressions through eval(), which gives back the value; the
// tests then look at the components themselves.
class FormCommands : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        WireBuiltinPorts(app);
        // The forms run on an engine with the recording host and the whole library, as in the
        // running program.
        runtime.reset();
        // The runtime is dropped before this line because it was made on the engine that the
        // assignment replaces.
        engine = std::make_unique<ScriptEngine>(&recording);
        RegisterLibraryBuiltins(*engine);
        // The classes are made on the new engine and filled in before the runtime and the form
        // exist, so scripts of the form can already use them.
        classes = std::make_unique<TScriptClasses>(*engine);
        RegisterScriptClasses(*engine, app, *classes);
        runtime = std::make_unique<FormRuntime>(app, *engine);
        // These ports need the runtime, so they can only be registered once it has been made.
        RegisterFormPorts(app, *runtime);
        writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {QStringLiteral("lib")}));
        // The record opened here has the name Alpha, the city Athens and the country name Greece,
        // which many of the expected values below rely on.
        form = open({QStringLiteral("ptEdit"), QStringLiteral("CUSTOMER_E.FM;CP=Customer"),
                     QStringLiteral("WORK.CUSTOMER"), QStringLiteral("1"), QStringLiteral("1=CUST_ID")});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use the
        // form and the panel without checking them again.
        ASSERT_NE(form, nullptr);
        panel = form->GroupPanel(0);
        ASSERT_NE(panel, nullptr);
    }
    // The order matters: the base class tears down while the engine and the classes still exist,
    // then the classes go, then the engine they were made with.
    void TearDown() override
    {
        app.OpenFormOptions.clear();
        FormFixture::TearDown();
        classes.reset();
        engine.reset();  // before the host it was made with
    }

    // Runs the commands of `script` for the form; the error text of the first that failed.
    QString run(const QString& script, TDForm* of = nullptr)
    {
        // A failure can arrive in two ways, thrown to here or left in the run state. Clearing the
        // state first makes sure that an empty result means that this script ran without either.
        RunState().LastError.clear();
        try {
            engine->RunCommandText(script, of ? of : form, ctx);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return RunState().LastError;
    }
    // The expression is evaluated with the open form as its context. The type code is handed back
    // only when the caller passes somewhere to put it.
    QString eval(const QString& expression, int* type = nullptr)
    {
        QString result;
        int typeCode = 0;
        engine->EvaluateExpression(nullptr, u'=' + expression, false, result, ctx, form, typeCode);
        if (type)
            *type = typeCode;
        return result;
    }
    QString address(const TComponent* c) const { return AddressOf(c); }
    TEdit1* field(const char* name) { return FindBoundField(*form, {}, {}, QString::fromLatin1(name)); }

    // The engine is an inherited member, and inherited members are destroyed after this class's
    // own. Without the reset in TearDown it would outlive the host it points to.
    RecordingHost recording;
    std::unique_ptr<TScriptClasses> classes;  // goes before the engine
    // Another name for the host's list; the lines add up over all commands of one test.
    QStringList& traces = recording.traces;
    // Neither the form nor the panel is owned here; both are plain pointers that hold only while
    // the form is open.
    TDForm* form = nullptr;
    TDPanel* panel = nullptr;
};

TEST_F(FormCommands, FunctionsFindTheFormAndItsParts)
{
    // The form becomes the memo's owner through the constructor, so the lookups by name can find
    // it and nothing here has to delete it.
    auto* memo = new TMemo(form);
    memo->SetName(QStringLiteral("Log"));
    // Addresses are compared as decimal texts. Resource names match in any case, but the part
    // asked of GetEdit does not: "Str" gives Alpha and "str" gives nothing. A panel index out of
    // range and an address without a form give an empty text, not an error.
    const struct {
        QString expression;
        QString expected;
    } cases[] = {
        {"TopForm()", address(form)},
        {"FormTaskStr(TopForm())", "ptEdit"},
        {"FormTask(TopForm())", "1"},
        {"GetResName(TopForm())", "CUSTOMER_E.FM"},
        {"GetTableName(TopForm())", "CUSTOMER"},
        {"FByResName(\"customer_e.fm\")", address(form)},
        {"FByTableName(\"CUSTOMER\")", address(form)},
        {"PByName(TopForm(), \"CUSTOMER\")", address(panel)},
        {"PByName(0, \"CUSTOMER\")", "0"},
        {"DPanels(TopForm(), 0)", address(panel)},
        {"DPanels(TopForm(), 5)", ""},
        {"GetControl(\"Log\")", address(memo)},
        {"FindComponent(TopForm(), \"Log\")", address(memo)},
        {"FindComponent(\"" + address(memo) + "\", \"anything\")", address(memo)},  // any other owner: itself
        {"GetEditText(TopForm(), \"CITY\")", "Athens"},
        {"GetEdit(0, \"CUSTOMER\", \"NAME\", \"Str\")", "Alpha"},
        {"GetEdit(0, \"CUSTOMER\", \"CNAME\", \"Text\")", "Greece"},
        {"GetEdit(0, \"CUSTOMER\", \"NAME\", \"str\")", ""},
        {"FormTaskStr(\"12345\")", ""},  // no form lives there
        {"GetEditedName()", ""},
        {"FormDisabledPost(TopForm())", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression.toStdString();
    int type = 0;
    eval(QStringLiteral("FByResName(\"CUSTOMER_E.FM\")"), &type);
    EXPECT_EQ(type, 1);  // addresses stay texts, every digit kept
    // Until a field is current there is no edited name, as the empty GetEditedName above shows;
    // from here on the edited text and field name come from CITY.
    form->SetCurrentField(field("CITY"));
    EXPECT_EQ(eval(QStringLiteral("GetEditedText()")), "Athens");
    EXPECT_EQ(eval(QStringLiteral("GetEditedFieldName()")), "CITY");
}

TEST_F(FormCommands, ControlsByNameAddressAndBinding)
{
    // Owner and parent are separate: the form owns the label and deletes it, while the panel is
    // where it is shown.
    auto* label = new TLabel(form);
    label->SetName(QStringLiteral("Hint1"));
    label->SetParent(panel);
    auto* graphic = new TPaintBox(form);  // neither windowed nor a label
    graphic->SetName(QStringLiteral("Box"));
    graphic->SetParent(panel);
    auto* button = new TButton(form);
    button->SetName(QStringLiteral("Ok"));
    button->SetParent(panel);
    TEdit1* city = field("CITY");
    TEdit1* name = field("NAME");
    ASSERT_TRUE(city && name);
    // SetEdit0 finds a field by its component name, not by the database field it is bound to, so
    // the field needs a name of its own here.
    name->SetName(QStringLiteral("EdName"));
    const QString cityAt = address(city);

    // The cases run in order on the same controls, and some rely on what the one before left. The
    // label is visible again when "hint1" fails to hide it, and it is already hidden when "maybe"
    // leaves it as it is.
    const struct {
        QString script;
        std::function<bool()> done;
    } cases[] = {
        {"call HideControl(\"Hint1\")", [&] { return !label->Visible(); }},
        {"call ShowControl(\"Hint1\")", [&] { return label->Visible(); }},
        {"call HideControl(\"Box\")", [&] { return graphic->Visible(); }},  // not windowed, not a label
        {"call HideControl(\"hint1\")", [&] { return label->Visible(); }},  // names compare exactly
        {"call SetLabelCap(\"CUSTOMER\", \"Hint1\", \"a\", 1, \"b\")", [&] { return label->Caption() == "a1b"; }},
        {"call SetLabelCap1(\"" + address(form) + "\", \"CUSTOMER\", \"Hint1\", \"x\")",
         [&] { return label->Caption() == "x"; }},
        {"call LabVisible(\"CUSTOMER\", \"Hint1\", \"0\")", [&] { return !label->Visible(); }},
        {"call LabVisible(\"CUSTOMER\", \"Hint1\", \"maybe\")", [&] { return !label->Visible(); }},
        {"call SetBtnCaption(\"Ok\", \"Save\")", [&] { return button->Caption() == "Save"; }},
        {"call SetControl(\"" + address(button) + "\", \"LEFT=33;TOP=x;EN=0;V=0;COLOUR=red\")",
         [&] { return button->Left() == 33 && !button->Enabled() && !button->Visible(); }},
        {"call SetEditBox(\"" + cityAt + "\", \"VAL=Volos;RQ=1;\", \"CP=Town;LEFT=120;TYP=combo;EN=0;SIZE=9\")",
         [&] {
             // A new value must reach both the editor on screen and the bound field behind it;
             // setting just one would show one text and save another. EN=0 makes the field
             // read-only here, and the next case with EN=1 takes that back.
             return city->EditorText() == "Volos" && city->Source().GetFieldText() == "Volos"
                    && city->Source().Required == 1 && city->LCaption == "Town" && city->Left() == 120
                    && city->Typ == TEdType::etCombo && city->ReadOnly();
         }},
        // Without "VAL" the value clears; without "RQ" the required mark goes.
        {"call SetEditBox(\"" + cityAt + "\", \"EN=1\")",
         [&] { return city->EditorText().isEmpty() && city->Source().Required == 0 && !city->ReadOnly(); }},
        {"call SetEditBox(\"" + cityAt + "\", \"V=0\")",
         [&] { return !city->Visible() && !city->Editor()->Visible(); }},
        {"call SetEdit(\"CUSTOMER\", \"CUSTOMER\", \"NAME\", \"Delta\", \"Str/Text\")",
         [&] { return name->EditorText() == "Delta" && name->Source().GetFieldText() == "Delta"; }},
        {"call SetEdit0(\"" + address(form) + "\", \"" + name->Name() + "\", \"Epsilon\")",
         [&] { return name->Source().GetFieldText() == "Epsilon"; }},
        {"call message_cap(\"Customer \", 3)", [&] { return form->Caption() == "Customer 3"; }},
        {"call MaximizeForm()", [&] { return form->Left() == 0 && form->Width() == Screen()->Width(); }},
    };
    ASSERT_FALSE(name->Name().isEmpty());
    // An option that is unknown or has an unusable value must not stop the command: the error
    // stays empty and the remaining options of the same text still take effect.
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.script), QString()) << c.script.toStdString();
        EXPECT_TRUE(c.done()) << c.script.toStdString();
    }
    // The unknown options were skipped, each with a trace.
    EXPECT_TRUE(traces.filter(QStringLiteral("COLOUR")).size() == 1) << traces.join('\n').toStdString();
    // SIZE was given once in the whole table, so exactly one trace may name it.
    EXPECT_TRUE(traces.filter(QStringLiteral("SIZE")).size() == 1) << traces.join('\n').toStdString();
}

TEST_F(FormCommands, AddressesAreStrictAndNeverFollowedBlindly)
{
    // A text that is not wholly a number raises an error that quotes it. "12a" is not read as 12,
    // which would be the address of something else.
    EXPECT_TRUE(run(QStringLiteral("call SetEditBox(\"12a\", \"VAL=x\")")).contains(QStringLiteral("'12a'")));
    EXPECT_TRUE(run(QStringLiteral("call Repaint(\"x\")")).contains(QStringLiteral("'x'")));
    // A made-up address names nothing: the command does nothing.
    EXPECT_EQ(run(QStringLiteral("call SetEditBox(\"4096\", \"VAL=x\")")), QString());
    EXPECT_EQ(run(QStringLiteral("call SetControl(\"8\", \"V=0\")")), QString());
    // The lookup only finds components that exist, so a number is never used as a pointer before
    // it is known to be one; a live component's address leads back to that component.
    EXPECT_EQ(ComponentAt(QStringLiteral("4096")), nullptr);
    EXPECT_EQ(ComponentAt(address(field("CITY"))), field("CITY"));
}

TEST_F(FormCommands, OpenOptionsAreQueuedForTheNextForm)
{
    // Nothing happens to the form that is open now: the commands only add entries to the
    // application's list.
    EXPECT_EQ(run(QStringLiteral("call OnOpenForm_HideField(\"CITY\")\n"
                                 "call OnOpenForm_DisablePost()\n"
                                 "call OnOpenForm_SetValue(\"NAME\", \"Zeta\", \"Z\")\n"
                                 "call OnOpenForm_HideTab(\"Orders\")\n"
                                 "call OnOpenForm_ShowControl(\"Ok\")")),
              QString());
    // Five commands give six entries, because hiding a field also queues its disabling. An entry
    // is the option's name and its arguments, joined by semicolons.
    EXPECT_EQ(app.OpenFormOptions, (QStringList{"HideField;CITY", "DisableField;CITY", "DisablePost",
                                                "SetValue;NAME;Zeta;Z", "HideTab;Orders", "ShowControl;Ok"}));

    // ShowAll applies the queue to an open form now and empties it.
    app.OpenFormOptions = QStringList{"HideField;CITY"};
    // The editor has to be visible at this point, or finding it hidden after ShowAll would prove
    // nothing.
    ASSERT_TRUE(field("CITY")->Editor()->Visible());
    EXPECT_EQ(run(QStringLiteral("call ShowAll(\"%1\")").arg(address(form))), QString());
    EXPECT_FALSE(field("CITY")->Editor()->Visible());
    EXPECT_TRUE(app.OpenFormOptions.isEmpty());
}

// The saved query the top form shows opens as a browse of "QRY." and its name, and a help
// form opens on the parameter record; both through the form-opening commands.
TEST_F(FormCommands, SavedQueriesAndHelpFormsOpenThroughTheOpeningCommands)
{
    // Both opening commands are replaced by recorders, so no second form opens and the test sees
    // exactly which arguments would have opened it.
    QStringList opened;
    // The name is captured by value because the handler is called after the loop variable is gone;
    // the list outlives the run and can be captured by reference.
    for (const QString& name : {QStringLiteral("OpenForm"), QStringLiteral("OpenFormTop")})
        engine->commands().add(name, Takes().Rest(builtin_kinds::Text), [&opened, name](CommandCall& call) {
            opened << name + u':' + call.args.texts(0, call.count).join(u'|');
        });
    // The query's name is taken from the NAME column of the form's current row, the same row the
    // command is expected to read.
    db::Dataset* rows = form->DataGroups().front()->MainRows();
    ASSERT_NE(rows->findField(QStringLiteral("NAME")), nullptr);
    const QString name = rows->findField(QStringLiteral("NAME"))->asString();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(run(QStringLiteral("call ShowQuery()\ncall HelpForm(\"HELP_PARAMS.FM\")")), QString());
    // The arguments are joined by bars, so the empty one shows as two bars in a row. With the name
    // Alpha the first entry reads OpenFormTop:ptBrowse||QRY.Alpha|1.
    EXPECT_EQ(opened, (QStringList{"OpenFormTop:ptBrowse||QRY." + name + "|1",
                                   "OpenForm:ptAppend|HELP_PARAMS.FM|WORK.PARAMV|1"}));
}

// Values another form delivers go into the field marked for them, appended or in place of
// its text; without a mark, or with another mode, nothing changes.
TEST_F(FormCommands, FillEditBoxDeliversIntoTheMarkedField)
{
    // The mark is set on the text control inside the field, not on the field component around it.
    TCustomEdit* edit = field("CITY")->LineEdit();
    ASSERT_NE(edit, nullptr);
    const struct {
        const char* mode;
        bool marked;
        const char* after;
    } cases[] = {
        {"append", true, "ab"},
        {"replace", true, "b"},
        {"other", true, "a"},
        {"append", false, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case starts again from "a" and delivers "b": appending gives "ab", replacing gives
        // "b", and in the other cases "a" has to remain.
        edit->SetText(QStringLiteral("a"));
        MarkFillTarget(c.marked ? edit : nullptr, QLatin1String(c.mode));
        EXPECT_EQ(run(QStringLiteral("call FillEditBox(\"b\")")), QString());
        EXPECT_EQ(edit->Text(), QLatin1String(c.after));
    }
    // The mark is set through a free function and not kept in the fixture. Taking it off here
    // keeps it from pointing at a control that goes away with the form.
    MarkFillTarget(nullptr, QString());
}

// The main window's navigation bar folds only for an application that asks for it.
TEST_F(FormCommands, TheNavigationBarFoldsWhenTheApplicationAsksForIt)
{
    // The window counts the calls and does nothing else, so the test sees whether folding was
    // asked for and how often.
    struct Window : IdleMainForm {
        int folds = 0;
        void FoldNavigationBar() override { ++folds; }
    };
    auto* window = new Window;
    // The application owns the window from here on; the plain pointer is good only until the reset
    // below.
    app.MainForm.reset(window);
    // The command runs once per value, and the single fold counted below belongs to "TRUE":
    // neither "FALSE" nor an empty parameter folds the bar.
    for (const char* value : {"FALSE", "", "TRUE"}) {
        app.Services.GetAppParam = [value](TZThread&, const QString& name) {
            return name == u"OV_UI_COLLAPSE_LEFT_NAVBAR" ? QString::fromLatin1(value) : QString();
        };
        EXPECT_EQ(run(QStringLiteral("call CollapseNavBar()")), QString());
    }
    // The count must be read before the next line, which destroys the window.
    EXPECT_EQ(window->folds, 1);
    app.MainForm.reset();
    app.Services.GetAppParam = nullptr;
}

// SendToExcel asks for the file, the rows and the columns.
TEST_F(FormCommands, SendToExcelAsksItsThreeValues)
{
    // Answers every question with its own default, so the command goes through all its questions
    // without a user.
    struct Asked : UserInteraction {
        QStringList questions;
        QString InputText(const QString& caption, const QString& prompt, const QString& defaultText) override
        {
            questions << caption + u'|' + prompt + u'|' + defaultText;
            return defaultText;
        }
    };
    auto user = std::make_shared<Asked>();
    const std::shared_ptr<UserInteraction> before = app.User;
    app.User = user;
    EXPECT_EQ(run(QStringLiteral("call SendToExcel()")), QString());
    app.User = before;
    // The order of the questions counts as well as their texts. The file has no default, while
    // rows and columns each suggest 100.
    EXPECT_EQ(user->questions, (QStringList{"ΠΑΡΑΜΕΤΡΟΣ|Διαδρομή\\Oνομα Αρχείου|", "ΠΑΡΑΜΕΤΡΟΣ|Πλήθος Γραμμών|100",
                                            "ΠΑΡΑΜΕΤΡΟΣ|Πλήθος Στηλών|100"}));
}

// A script's tool panel: at its position, with its caption, opening only to fire the
// form's "Form_OnToolPanel" (width 1).
TEST_F(FormCommands, AScriptAddsAToolPanel)
{
    // The arguments after the form are the tab's position, the caption and the picture's index.
    EXPECT_EQ(run(QStringLiteral("call CreateToolPanel(\"%1\", 1, \"Extras\", 3)").arg(address(form))), QString());
    TToolPanelTab* tab = form->ToolPanelTab(1);
    ASSERT_NE(tab, nullptr);
    // This local panel hides the fixture's member of the same name until the end of the test.
    TToolPanel* panel = tab->FindPanel(QStringLiteral("Extras"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ImageIndex, 3);
    EXPECT_EQ(panel->OpenWidth, 1);
    // An address where no form lives adds nothing.
    EXPECT_EQ(run(QStringLiteral("call CreateToolPanel(\"12\", 0, \"None\", 0)")), QString());
    // The refused call named position 0, so the form must still have no tab there.
    EXPECT_EQ(form->ToolPanelTab(0), nullptr);
}

TEST_F(FormCommands, ProgressMemoAndBar)
{
    auto* memo = new TMemo(form);
    memo->SetName(QStringLiteral("Progress"));
    auto* bar = new TProgressBar(form);
    bar->SetParent(panel);
    const QString at = address(bar);
    // The texts after the memo's name are joined into one line: "Step", an empty text and 3 give
    // "Step3".
    EXPECT_EQ(run(QStringLiteral("call ProgMemoAdd(\"Progress\", \"Step\", \"\", 3)")), QString());
    EXPECT_EQ(memo->Lines()->Strings(0), "Step3");
    EXPECT_EQ(run(QStringLiteral("call ProgMemoAdd(\"Progress\", \"two\")\n"
                                 "call ProgMemoWrite(\"Progress\", 0, \"first\")\n"
                                 "call ProgMemoWriteLast(\"Progress\", \"last\")\n"
                                 "call ProgMemoAdd(\"Nowhere\", \"lost\")")),
              QString());
    ASSERT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(memo->Lines()->Strings(0), "first");
    EXPECT_EQ(memo->Lines()->Strings(1), "last");
    EXPECT_TRUE(run(QStringLiteral("call ProgMemoWrite(\"Progress\", 7, \"x\")")).contains(QStringLiteral("index")));
    EXPECT_EQ(run(QStringLiteral("call ProgMemoClear(\"Progress\")")), QString());
    EXPECT_EQ(memo->Lines()->Count(), 0);
    // After the clearing there is no last line to replace, so this fails with an index error too;
    // it does not add a line.
    EXPECT_TRUE(run(QStringLiteral("call ProgMemoWriteLast(\"Progress\", \"x\")")).contains(QStringLiteral("index")));

    EXPECT_EQ(run(QStringLiteral("call ProgBarRange(\"%1\", 0, \"\")").arg(at)), QString());
    EXPECT_EQ(bar->Max(), 1);  // an empty maximum is 1
    EXPECT_EQ(run(QStringLiteral("call ProgBarRange(\"%1\", 0, 200)\ncall ProgBarPosition(\"%1\", 50)\n"
                                 "call ProgBarStepBy(\"%1\", 25)\ncall ProgBarVisible(\"%1\", \"0\")")
                      .arg(at)),
              QString());
    // The position was set to 50 and stepped by 25, which gives 75, within the maximum of 200.
    EXPECT_EQ(bar->Position(), 75);
    EXPECT_FALSE(bar->Visible());
    // Only a recognised value changes the visibility: the bar was hidden by "0", and "yes" leaves
    // it hidden.
    EXPECT_EQ(run(QStringLiteral("call ProgBarVisible(\"%1\", \"yes\")").arg(at)), QString());
    EXPECT_FALSE(bar->Visible());
    // Address 0 stands for no bar and is passed over, while a text that is not a number raises an
    // error.
    EXPECT_EQ(run(QStringLiteral("call ProgBarPosition(0, 5)")), QString());
    EXPECT_TRUE(run(QStringLiteral("call ProgBarPosition(\"bar\", 5)")).contains(QStringLiteral("'bar'")));
}

TEST_F(FormCommands, DrawingStaysOnTheControlAndInsideIt)
{
    auto* board = new TPanel(form);
    board->SetParent(panel);
    board->SetBounds(300, 150, 100, 80);
    // The white ground makes the black line, ellipse and letters easy to tell apart by single
    // pixels.
    board->SetColor(clWhite);
    const QString at = address(board);
    // The line is meant to be too long: it runs to 500 on a board 100 wide. The ellipse fills the
    // box from 10 to 30, so its top lies at (20, 10), which is checked below.
    EXPECT_EQ(run(QStringLiteral("call Line(\"%1\", 0, 40, 500, 40)\n"
                                 "call Ellipse(\"%1\", 10, 10, 30, 30)\n"
                                 "call DrawText(\"%1\", 0, 60, 100, 80, \"Hi\")")
                      .arg(at)),
              QString());
    const QImage picture = board->RenderImage();
    EXPECT_EQ(QColor(picture.pixel(50, 40)), QColor(Qt::black));  // the line …
    EXPECT_EQ(QColor(picture.pixel(20, 10)), QColor(Qt::black));  // … the ellipse's top
    bool textDrawn = false;
    // Where the letters fall depends on the font, so no single pixel can be named. The middle of
    // the text's rectangle is searched until one clearly dark pixel is found.
    for (int x = 30; x < 70 && !textDrawn; ++x)
        for (int y = 60; y < 80 && !textDrawn; ++y)
            textDrawn = QColor(picture.pixel(x, y)) != QColor(Qt::white) && QColor(picture.pixel(x, y)).value() < 128;
    EXPECT_TRUE(textDrawn);
    // The line runs to 500 but is clipped at the board: nothing beside it on the form.
    const QImage whole = form->RenderImage();
    // The pixels of the whole form are counted from the form's corner, so the board's own corner
    // has to be converted first.
    const TPoint at0 = board->ClientToParent(TPoint{0, 0}, nullptr);
    EXPECT_EQ(QColor(whole.pixel(at0.X + 50, at0.Y + 40)), QColor(Qt::black));
    // This point is 30 pixels to the right of the board, on the same row as the line, where an
    // unclipped line would still run.
    EXPECT_NE(QColor(whole.pixel(at0.X + 130, at0.Y + 40)), QColor(Qt::black));
    // Drawn again on every paint, not once.
    EXPECT_EQ(QColor(board->RenderImage().pixel(50, 40)), QColor(Qt::black));
    EXPECT_TRUE(run(QStringLiteral("call Line(\"%1\", 0, 1, 2, \"x\")").arg(at)).contains(QStringLiteral("'x'")));
}

// A grid's canvas fills rectangles with the brush the script set at that moment, over the
// cells and again on every paint; the line commands draw through the same canvas.
TEST_F(FormCommands, AGridsCanvasFillsRectanglesWithItsBrush)
{
    // The script runs as a procedure and not through run(), because its variables g, c and again
    // are read afterwards.
    TProcedure script(*engine);
    script.SetSource(QStringLiteral(R"(g = CreateObject("TStringGrid1", "G1", 0, 0)
call SetClass("g", "TStringGrid1")
c = g.Canvas
call SetClass("c", "TControlCanvas")
c.Brush.Color = "clRed"
x = c.FillRect(2, 2, 30, 20)
c.Brush.Color = "clBlue"
x = c.FillRect("40, 2, 60, 20")
x = c.FillRect("nothing")
c.Pen.Color = "clLime"
call Line(c, 0, 30, 60, 30)
again = g.Canvas)")
                         .split(u'\n'));
    script.Compile(ctx);
    // An error left by an earlier run would otherwise be taken for one of this script. The empty
    // text below also shows that FillRect("nothing") is ignored without an error.
    RunState().LastError.clear();
    script.ExecLine(ctx);
    EXPECT_EQ(RunState().LastError, QString());
    const auto var = [&script](const char* name) {
        QString value;
        int type = 0;
        script.GetVar(QString::fromLatin1(name), value, type, 0);
        return value;
    };
    // The script's variable holds a text that the engine's object table turns back into a pointer.
    // That pointer is untyped, so it goes through TObject before the checked cast to the grid.
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    ASSERT_TRUE(engine->objects().Lookup(var("g"), object, cls));
    auto* grid = dynamic_cast<TStringGrid*>(static_cast<TObject*>(object));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(var("again"), var("c"));  // one canvas per grid
    // The grid gets its size only after the script has drawn on it, so the drawing must have been
    // kept for later and not painted at once.
    grid->SetBounds(0, 0, 120, 60);
    // The second round shows that painting does not use up the stored drawing.
    for (int paint = 0; paint < 2; ++paint) {
        SCOPED_TRACE(paint);
        const QImage picture = grid->RenderImage();
        EXPECT_EQ(QColor(picture.pixel(10, 10)), QColor(Qt::red));
        // The rectangle 2, 2, 30, 20 covers columns 2 to 29 and rows 2 to 19. This is its last
        // filled pixel, and column 30 and row 20 already lie outside.
        EXPECT_EQ(QColor(picture.pixel(29, 19)), QColor(Qt::red));
        EXPECT_NE(QColor(picture.pixel(30, 10)), QColor(Qt::red));  // right and bottom not filled
        EXPECT_NE(QColor(picture.pixel(10, 20)), QColor(Qt::red));
        EXPECT_EQ(QColor(picture.pixel(50, 10)), QColor(Qt::blue));  // the brush of its own moment
        // clLime is full green, the colour Qt calls green. The line command was given the canvas
        // itself and used the pen colour set just before.
        EXPECT_EQ(QColor(picture.pixel(20, 30)), QColor(Qt::green));
    }
}

TEST_F(FormCommands, TimersBelongToTheApplication)
{
    EXPECT_EQ(run(QStringLiteral("call SetRefreshTimer(\"%1\", 2)").arg(address(form))), QString());
    TTimer* timer = nullptr;
    // The command hands back no timer, so it is looked for among the application's components; if
    // there were several, the last would be taken.
    for (int i = 0; i < Application()->ComponentCount(); ++i)
        if (auto* t = dynamic_cast<TTimer*>(Application()->Components(i)))
            timer = t;
    ASSERT_NE(timer, nullptr);
    // The script gives seconds and the timer counts milliseconds, so 2 becomes 2000.
    EXPECT_EQ(timer->Interval(), 2000);
    EXPECT_TRUE(timer->Enabled());
    // A tick reads the rows again and keeps the form as it was.
    exec(QStringLiteral("UPDATE CUSTOMER SET CITY = 'Larissa' WHERE CUST_ID = 1"));
    // Calling the handler directly stands for a tick, so the test does not have to wait two
    // seconds.
    timer->OnTimer(timer);
    // The row in the table now says Larissa, but the open form still has to show Athens.
    EXPECT_EQ(form->DataGroups().front()->GetFieldText(QStringLiteral("CITY")), "Athens");
    // The application owns the timer, so it would outlive this test and go on ticking after the
    // form is gone.
    delete timer;
}

TEST_F(FormCommands, InputFormAndDialogs)
{
    // InputClear starts the form and gives it its title, and the items after it are read back by
    // their names.
    EXPECT_EQ(run(QStringLiteral("call InputClear(\"Period\")\ncall InputItem(\"From\", \"1/1/2026\")\n"
                                 "call InputItem(\"To\", \"31/1/2026\")")),
              QString());
    EXPECT_EQ(ScriptInputForm().Title, "Period");
    EXPECT_EQ(eval(QStringLiteral("InputGet(\"To\")")), "31/1/2026");
    EXPECT_EQ(eval(QStringLiteral("InputShow()")), "0");  // nobody at the screen
    int type = 0;
    // The type code still comes back for a date field although the answer is empty, since nobody
    // was there to type one.
    EXPECT_EQ(eval(QStringLiteral("Input(\"Date\", \"When\", \"1/2/2026\", \"ftDate\")"), &type), "");
    EXPECT_EQ(type, 9);
    // Without a user interface the answer is yes.
    EXPECT_EQ(eval(QStringLiteral("message_yes_no(\"Go \", \"on?\")")), "1");
    // The error is set on the application directly; the function reads it from there, and
    // ShowError passes the same text to the host as a message.
    app.SetLastError(3, QStringLiteral("Disk full"));
    EXPECT_EQ(eval(QStringLiteral("GetErrorMsg()")), "Disk full");
    EXPECT_EQ(run(QStringLiteral("call ShowError()")), QString());
    EXPECT_TRUE(recording.shown.contains(QStringLiteral("A_USERS_MESSAGE:Disk full")))
        << recording.shown.join('\n').toStdString();
}

TEST_F(FormCommands, DataGroupNavigationAndMarks)
{
    TDataPanel& group = *form->DataGroups().front();
    // Unattended runs do not move; the swallowing commands never fail.
    EXPECT_EQ(run(QStringLiteral("call BrowseNext()")), QString());
    // The move was accepted without an error, but the first record is still the current one.
    EXPECT_EQ(group.GetFieldText(QStringLiteral("NAME")), "Alpha");
    // The reloads work on the form at the given address. The unused second argument is accepted,
    // and the values shown stay those of the record.
    EXPECT_EQ(run(QStringLiteral("call ReLoadEditFields(\"%1\", \"x\")\ncall ReLoadEditFields1(\"%1\")\n"
                                 "call LoadEditFields(\"%1\")")
                      .arg(address(form))),
              QString());
    EXPECT_EQ(field("NAME")->EditorText(), "Alpha");
    // The panel found by one function is passed straight on to the other as an address; no row has
    // been marked, so the count is 0.
    EXPECT_EQ(eval(QStringLiteral("TSelCount(PByName(TopForm(), \"CUSTOMER\"))")), "0");
    EXPECT_TRUE(run(QStringLiteral("call PanelLoadOrder(\"p\", \"NAME\")")).contains(QStringLiteral("'p'")));
}

TEST_F(FormCommands, PanelLoadOrderKeepsTheOrderWithThePanelsGroup)
{
    TDataPanel& group = *form->DataGroups().front();
    // The order is kept by the data group, but scripts name the panel that shows it, so the test
    // needs the address of exactly that panel.
    auto* panel = dynamic_cast<TDPanel*>(group.View());
    ASSERT_NE(panel, nullptr);
    const QString at = address(panel);
    struct Case {
        QString line;
        QString order;  // the group's order afterwards
        QString fault;  // a part of the error, or empty
    };
    // The cases share one group, so each starts with the order the last one left. The third sets
    // CITY, and the three after it must leave CITY in place, including the one that names a live
    // component of another kind, the form.
    const Case cases[] = {
        {QStringLiteral("call PanelLoadOrder(\"%1\", \"NAME DESC, CITY\")").arg(at), "NAME DESC, CITY", {}},
        {QStringLiteral("call PanelLoadOrder(\"%1\", \"\")").arg(at), "", {}},  // cleared
        {QStringLiteral("call PanelLoadOrder(\"%1\", \"CITY\")").arg(at), "CITY", {}},
        // Not a number: raises, the order stays.
        {QStringLiteral("call PanelLoadOrder(\"p\", \"NAME\")"), "CITY", "'p'"},
        // A number where no panel lives: nothing changes.
        {QStringLiteral("call PanelLoadOrder(\"%1\", \"NAME\")").arg(address(form)), "CITY", {}},
        {QStringLiteral("call PanelLoadOrder(\"987654\", \"NAME\")"), "CITY", {}},
    };
    for (const Case& c : cases) {
        // The order is compared after failing lines as well, because an error must not leave the
        // order half changed.
        const QString error = run(c.line);
        if (c.fault.isEmpty())
            EXPECT_EQ(error, QString()) << c.line.toStdString();
        else
            EXPECT_TRUE(error.contains(c.fault)) << c.line.toStdString() << " gave " << error.toStdString();
        EXPECT_EQ(group.LoadOrder, c.order) << c.line.toStdString();
    }
}

TEST_F(FormCommands, AReportNameTypedByTheUserCannotAddAStatement)
{
    // Gives back whatever the test puts into it, in place of what a person would type.
    struct TypingUser : RecordingUser {
        QString typed;
        QString InputText(const QString&, const QString&, const QString&) override { return typed; }
    };
    auto typing = std::make_shared<TypingUser>();
    // Put unchanged into a command line, this text would end the quoted name after A.RT and go on
    // with a second command on the next line.
    typing->typed = QStringLiteral("A.RT\")\ncall Evil(\"");
    app.User = typing;
    QStringList opened;
    bool evil = false;
    engine->commands().add(QStringLiteral("OpenFormTop"),
                           [&](CommandCall& call) { opened << call.args.at(0) << call.args.at(1); });
    // The command really exists here, so if the typed text were run as a statement the flag would
    // show it.
    engine->commands().add(QStringLiteral("Evil"), [&](CommandCall&) { evil = true; });
    EXPECT_EQ(run(QStringLiteral("call Protypomeno()")), QString());
    EXPECT_FALSE(evil);
    // The whole text arrives as one argument: each quote is doubled and the line break has become
    // a space, so it can neither end the string nor start a line.
    EXPECT_EQ(opened, (QStringList{"ptReport", "A.RT\"\") call Evil(\"\""}));
}

// The code typed into one field is looked up and the name that belongs to it goes into another.
// The empty arguments leave out the other fields the command could fill.
TEST_F(FormCommands, PasswordToNameFillsInTheDemonstrationPerson)
{
    TEdit1* name = field("NAME");
    TEdit1* city = field("CITY");
    const struct {
        const char* typed;
        QString cityAfter;
    } cases[] = {{"4711", "Maria Papadopoulou"}, {"0000", "Athens"}};
    for (const auto& c : cases) {
        // The city is put back for each case, since the first one overwrites it and the second has
        // to show that nothing was written.
        city->Source().SetFieldText(QStringLiteral("Athens"));
        name->SetEditorText(QString::fromLatin1(c.typed));
        EXPECT_EQ(run(QStringLiteral("call PasswordToName(\"CUSTOMER\", \"NAME\", \"\", \"CITY\", \"\")")), QString());
        // The typed code is wiped from its field in both cases, whether it was known or not.
        EXPECT_EQ(name->EditorText(), QString()) << c.typed;
        EXPECT_EQ(city->Source().GetFieldText(), c.cityAfter) << c.typed;
    }
}

// A form's fields with a value key go to the section "VALUES" of an INI file and come back
// from it; fields without one are left alone.
TEST_F(FormCommands, FormValuesGoToAnIniFileAndComeBack)
{
    TEdit1* city = field("CITY");
    TEdit1* name = field("NAME");
    // The value key, not the field's name, becomes the key in the file: CITY is saved as TOWN.
    // NAME gets no key and so takes no part in saving or loading.
    city->Source().VariableName = QStringLiteral("TOWN");
    // Greek letters make the test cover the file's encoding too, in both directions.
    city->SetEditorText(QStringLiteral("Πάτρα"));
    name->SetEditorText(QStringLiteral("kept"));
    const QString ini = QStringLiteral("values.ini");
    // The file is given without a folder, and the next check finds it in the test's own folder.
    EXPECT_EQ(run(QStringLiteral("call SaveFormToIni(\"%1\", \"%2\")").arg(address(form), ini)), QString());
    EXPECT_EQ(ReadIniValue(dir.filePath(ini), QStringLiteral("VALUES"), QStringLiteral("TOWN")),
              QStringLiteral("Πάτρα"));
    EXPECT_EQ(ReadIniValue(dir.filePath(ini), QStringLiteral("VALUES"), QStringLiteral("NAME")), QString());

    // Both texts are changed after the saving, so the old city can only have come from the file,
    // and the name must keep its newest text.
    city->SetEditorText(QStringLiteral("elsewhere"));
    name->SetEditorText(QStringLiteral("still kept"));
    EXPECT_EQ(run(QStringLiteral("call LoadFormFromIni(\"%1\", \"%2\")").arg(address(form), ini)), QString());
    EXPECT_EQ(city->EditorText(), QStringLiteral("Πάτρα"));
    // Loading sets the bound value together with the editor, so a later save of the record would
    // store what the user sees.
    EXPECT_EQ(city->Source().GetFieldText(), QStringLiteral("Πάτρα"));
    EXPECT_EQ(name->EditorText(), QStringLiteral("still kept"));

    // Outside the application's folders, and at an address where no form lives: refused.
    EXPECT_NE(run(QStringLiteral("call SaveFormToIni(\"%1\", \"/etc/x.ini\")").arg(address(form))), QString());
    EXPECT_NE(run(QStringLiteral("call LoadFormFromIni(\"12\", \"%1\")").arg(ini)), QString());
}

TEST_F(FormCommands, PropertiesOfAControlByItsAddress)
{
    TEdit1* city = field("CITY");
    city->SetHint(QStringLiteral("Where"));
    EXPECT_EQ(eval(QStringLiteral("GetInfo(\"%1\", \"Hint\")").arg(address(city))), "Where");
    // The field is a hidden panel; what the user sees is its editor.
    EXPECT_EQ(eval(QStringLiteral("GetInfo(\"%1\", \"Visible\")").arg(address(city->Editor()))), "1");
    // Reading and writing go by the property's name, and the number arrives as a number: the
    // control really moves to 77.
    EXPECT_EQ(run(QStringLiteral("call SetInfo(\"%1\", \"Left\", 77)").arg(address(city))), QString());
    EXPECT_EQ(city->Left(), 77);
}

TEST_F(FormCommands, SoundsSayWhyTheyCannotPlay)
{
    // The error must name both the command and the sound, so that the trace alone tells which call
    // failed and on what.
    const QString error = run(QStringLiteral("call PlaySound(\"NoSuchSoundAnywhere\")"));
    EXPECT_TRUE(error.contains(QStringLiteral("PlaySound")) && error.contains(QStringLiteral("NoSuchSoundAnywhere")))
        << error.toStdString();
    EXPECT_EQ(run(QStringLiteral("call Beep()")), QString());
}

// Every name of these families is answered by its own handler, whatever its arguments;
// only the commands that work on a data list's grid, its search fields or the line
// editing of record panels wait for those.
TEST_F(FormCommands, NoneSaysItIsNotAvailable)
{
    // The literals are joined into one text that is later split at spaces, so each line but the
    // last needs its closing space; without it two names would melt into one.
    const QString functions =
        "TopForm PreviousForm FByTableName FByResName FormTask FormTaskStr FormParentActivity FormDisabledPost "
        "GetResName GetDataName GetTableName FindComponent FindChildControl GetControl GetEditBox GetProgressBar "
        "PByName DPanels GetControlProp GetInfo GetApplication GetEditText GetEdit GetEditedText GetEditedStr "
        "GetEditedName GetEditedFieldName getfprevfield codevar TSelCount TSelUField TSelValue TSelRow TSelCol "
        "GetPageDisplayer message_yes_no Input InputShow InputGet SetScreenCursor GetCursorPosX "
        "GetCursorPosY LoadFromClipboard getprinter OpenOmrReader GetOmrItem GetResInfo "
        "GetErrorFlag GetErrorMsg";
    // Commands are listed apart from functions because they are called as statements of their own,
    // while a function's result needs somewhere to go.
    const QString commands =
        "CollapseNavBar CollapseRightPage CreateNewVersion MaximizeForm OnOpenForm_DisableAllFields "
        "OnOpenForm_DisablePost OnOpenForm_HideAllFields OnOpenForm_EnableField OnOpenForm_DataCollect "
        "OnOpenForm_DisableField OnOpenForm_HideField OnOpenForm_ShowField OnOpenForm_RequiredField "
        "OnOpenForm_HideTab OnOpenForm_SetValue OnOpenForm_HideControl OnOpenForm_ShowControl PrepareToolbars "
        "CreateToolPanel SetCaption SetApplCaption FirstFocus ShowAll ShowSelectedForm "
        "ToggleToolbars Cascade FocusAfterClose "
        "SelectRecImage SetTreeView TreeChildUp TreeChildDown TreeNewChild SetEditableFields ShowRecImage "
        "HideControl ShowControl ProtectOnPaste FirstPage NextPage PriorPage LastPage FillEditBox SetBtnCaption "
        "SetColCaption Repaint SetPictBitmap SetLabelCap SetLabelCap1 LabVisible SetEditBox SetControl SetEdit0 "
        "SetEdit SetCell SetInfo BringToFront SendToBack "
        "InputClear InputItem PostMessage ShowError message_cap Beep PlaySound ProgBarRange ProgBarStepBy "
        "ProgBarPosition ProgBarVisible ProgMemoClear ProgMemoAdd ProgMemoWrite ProgMemoWriteLast Ellipse "
        "DrawText Line SetTimer SetRefreshTimer "
        "SelectDeselectRow FillFromMask LoadEditFields ReLoadEditFields ReLoadEditFields1 "
        "TDeleteAll_sl PanelLoadOrder BrowseFilter ReloadBrowser LoadRows AdjustControls BrowseFirst BrowseLast "
        "BrowseNext BrowsePrior ChangeView RefreshRow RefreshActiveRow Refresh CopyTrans PasteTrans "
        "AskCloseForm";  // last: it closes the form
    // Other errors are accepted here, since the same three arguments are given to every name and
    // suit few of them. Only the message that no handler is wired counts as a failure.
    const auto check = [this](const QString& line) {
        const QString error = run(line);
        EXPECT_FALSE(error.contains(QLatin1String("not wired into this engine"))) << line.toStdString();
    };
    // Each function is called inside the argument of another command, which takes its result. The
    // address 987654 names no component, so the handlers also have to cope with a form or control
    // that is not there.
    for (const QString& name : functions.split(u' ', Qt::SkipEmptyParts))
        check(QStringLiteral("call SetThrVal(\"x\", %1(\"987654\", \"CUST\", \"1\"))").arg(name));
    for (const QString& name : commands.split(u' ', Qt::SkipEmptyParts))
        check(QStringLiteral("call %1(\"987654\", \"CUST\", \"1\")").arg(name));
}

}  // namespace
}  // namespace zentra::test
