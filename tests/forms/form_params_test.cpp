// A form as the parameter dialog of a script procedure: it shows only the fields of the
// procedure's variables, hands the typed values back and remembers them for next time.

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_builder.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "platform/base/ini_file.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/kept_log.h"

#include <QFile>

#include <algorithm>

#include <memory>

namespace zentra::test {
namespace {

class ParamDialog : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // Fields of the variables FROM_CITY and LIMIT (twice), and one of the table.
        FormSpec spec = customerForm(TTask::ptEdit, {});
        std::vector<FormFieldSpec>& fields = spec.Groups.front().Fields;
        fields = {
            {QStringLiteral("NAME"), {}, {}, QStringLiteral("Name"), -1, 100, 200, 200, 20, 90, 0},
            {{}, {}, {}, QStringLiteral("Limit"), -1, 100, 10, 200, 20, 90, 5},
            {{}, {}, {}, QStringLiteral("From city"), -1, 100, 40, 200, 20, 90, 6},
            {{}, {}, {}, QStringLiteral("Limit again"), -1, 100, 70, 200, 20, 90, 7},
        };
        const std::unique_ptr<TDForm> form(BuildForm(*runtime, spec));
        const char* variables[] = {"", "LIMIT", "FROM_CITY", "LIMIT"};
        std::vector<TEdit1*> built = form->GroupPanel(0)->Fields();
        for (std::size_t i = 0; i < built.size(); ++i) {
            built[i]->Source().VariableName = QString::fromLatin1(variables[i]);
            if (*variables[i])
                built[i]->Source().TableName.clear();
        }
        SaveFormResource(*form, dir.filePath(QStringLiteral("PARAMS.FM")), false);

        procedure = std::make_unique<TProcedure>(*engine);
        procedure->SetName(QStringLiteral("REPORT_SALES"));
        procedure->DeclareVar(QStringLiteral("FROM_CITY"), 1);
        procedure->DeclareVar(QStringLiteral("LIMIT"), 1);
        // The dialog is filled while the script that opened it waits.
        RunState().CallStack.push_back(procedure.get());
    }
    void TearDown() override
    {
        RunState().CallStack.pop_back();
        FormFixture::TearDown();
    }
    TDForm* openDialog()
    {
        FormOpenRequest request;
        request.Session = app.MainContext;
        request.Arguments = QStringList{"ptEdit", "PARAMS.FM;CF=1", "WORK.CUSTOMER", "1", "1=CUST_ID"};
        request.CallerProcedure = procedure.get();
        return runtime->OpenForm(request);
    }
    QString variable(const char* name)
    {
        QString value;
        int type = 0;
        procedure->GetVar(QString::fromLatin1(name), value, type, 0);
        return value;
    }
    static std::vector<TEdit1*> shownFields(TDForm& form)
    {
        std::vector<TEdit1*> shown;
        for (TEdit1* f : form.GroupPanel(0)->Fields())
            if (f->Editor()->Visible())
                shown.push_back(f);
        return shown;
    }
    std::unique_ptr<TProcedure> procedure;
};

TEST_F(ParamDialog, ShowsTheVariablesFieldsStackedAndReturnsWhatWasTyped)
{
    procedure->SetVar(QStringLiteral("FROM_CITY"), QStringLiteral("Αθήνα"), 1, 0);
    TDForm* form = openDialog();
    ASSERT_TRUE(form);
    // In the order of the variables; two fields of one variable both show.
    const std::vector<TEdit1*> shown = shownFields(*form);
    ASSERT_EQ(shown.size(), 3u);
    QStringList order;
    std::vector<int> tops;
    for (TEdit1* f : shown) {
        order << f->Source().VariableName;
        tops.push_back(f->Top());
    }
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(tops, std::vector<int>({50, 69, 88}));  // 20 pixels high, sharing a border line
    EXPECT_FALSE(form->FindFieldEdit(QStringLiteral("NAME"))->Editor()->Visible());
    TEdit1* city = nullptr;
    for (TEdit1* f : shown)
        if (f->Source().VariableName == u"FROM_CITY")
            city = f;
    ASSERT_TRUE(city);
    EXPECT_EQ(city->Top(), 50);
    EXPECT_EQ(city->EditorText(), "Αθήνα");
    EXPECT_EQ(city->TabNumber, 0);  // the variable's index

    city->SetEditorText(QStringLiteral("Πάτρα"));
    for (TEdit1* f : shown)
        if (f->Source().VariableName == u"LIMIT")
            f->SetEditorText(QStringLiteral("500"));
    ASSERT_TRUE(runtime->CloseForm(form, {}));
    EXPECT_EQ(variable("FROM_CITY"), "Πάτρα");
    EXPECT_EQ(variable("LIMIT"), "500");
    const QString ini = dir.filePath(QStringLiteral("REPORT_SALES.ini"));
    EXPECT_EQ(ReadIniValue(ini, QStringLiteral("VALUES"), QStringLiteral("FROM_CITY")), "Πάτρα");
    // The file is code page 1253 on disk.
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\xD0\xDC\xF4\xF1\xE1"));
}

TEST_F(ParamDialog, EmptyVariablesShowTheValuesRememberedLastTime)
{
    WriteIniValue(dir.filePath(QStringLiteral("REPORT_SALES.ini")), QStringLiteral("VALUES"), QStringLiteral("LIMIT"),
                  QStringLiteral("250"));
    procedure->SetVar(QStringLiteral("FROM_CITY"), QStringLiteral("Βόλος"), 1, 0);
    TDForm* form = openDialog();
    ASSERT_TRUE(form);
    QStringList texts;
    for (TEdit1* f : shownFields(*form))
        texts << f->Source().VariableName + u'=' + f->EditorText();
    texts.sort();
    EXPECT_EQ(texts, QStringList({"FROM_CITY=Βόλος", "LIMIT=250", "LIMIT=250"}));
    runtime->CloseForm(form, {});
}

// A remembered-values file that is cut short, binary or oversized never stops the dialog:
// what reads as a value is shown, the rest is left empty.
TEST_F(ParamDialog, AHostileRememberedFileStillOpensTheDialog)
{
    const QString ini = dir.filePath(QStringLiteral("REPORT_SALES.ini"));
    const struct {
        QByteArray bytes;
        const char* limit;
    } cases[] = {
        {QByteArray("[VALUES]\r\nLIMIT=7", 17), "7"},  // cut inside the last line
        {QByteArray("\x00\xff[VALU\x00"
                    "ES]\nLIMIT=9\n",
                    20),
         ""},                                                                           // no section of that name
        {QByteArray("[VALUES]\nLIMIT=12\n") + QByteArray(2 * 1024 * 1024, 'x'), "12"},  // over the read limit
    };
    for (const auto& c : cases) {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        TDForm* form = openDialog();
        ASSERT_TRUE(form) << c.limit;
        for (TEdit1* f : shownFields(*form))
            if (f->Source().VariableName == u"LIMIT") {
                EXPECT_EQ(f->EditorText(), QString::fromLatin1(c.limit));
            }
        runtime->CloseForm(form, {});
        procedure->SetVar(QStringLiteral("LIMIT"), QString(), 1, 0);
    }
}

TEST_F(ParamDialog, ADialogClosedAnotherWayStopsTheWaitingScript)
{
    TDForm* form = openDialog();
    ASSERT_TRUE(form);
    procedure->SetActiveLine(3);
    TCloseAction action = caFree;
    form->FormClose(action);  // the window's own close, not the close service
    EXPECT_EQ(procedure->activeLine(), 1000000);
    EXPECT_EQ(variable("LIMIT"), "");
    runtime->CloseForm(form, {});
}

// A report form's dialog: the fields of the report's parameters show stacked, with the
// report's captions and the values entered last time; closing hands the typed values to the
// report form's variables and remembers them. Opened from a form without a report, the
// dialog is a plain form and the log says why.
TEST_F(ParamDialog, AReportsDialogAsksForItsParametersAndHandsThemToTheReport)
{
    FormSpec reportSpec = customerForm(TTask::ptBrowse, {});
    // Code without events: nothing runs beside the script this fixture stands for.
    reportSpec.Code = {QStringLiteral("lib")};
    const std::unique_ptr<TDForm> built(BuildForm(*runtime, reportSpec));
    SaveFormResource(*built, dir.filePath(QStringLiteral("REPORT.FM")), false);
    runtime->ReportParameters = [](const TDForm& form) -> std::optional<std::vector<ReportParameter>> {
        if (form.ResourceName() != u"REPORT.FM")
            return std::nullopt;
        return std::vector<ReportParameter>{
            {QStringLiteral("FROM_CITY"), QStringLiteral("city"), QStringLiteral("City of the customers")},
            {QStringLiteral("LIMIT"), QStringLiteral("limit"), QString()}};
    };
    const QString ini = dir.filePath(QStringLiteral("REPORT.FM.ini"));
    WriteIniValue(ini, QStringLiteral("VALUES"), QStringLiteral("FROM_CITY"), QStringLiteral("Λάρισα"));

    FormOpenRequest opening;

    opening.Session = app.MainContext;
    opening.Arguments = QStringList{"ptBrowse", "REPORT.FM", "WORK.CUSTOMER"};
    TDForm* report = runtime->OpenForm(opening);
    ASSERT_TRUE(report);
    FormOpenRequest asking;
    asking.Session = app.MainContext;
    asking.Arguments = QStringList{"ptEdit", "PARAMS.FM;RF=1", "WORK.CUSTOMER", "1", "1=CUST_ID"};
    TDForm* dialog = runtime->OpenForm(asking);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Caller(), report);

    const std::vector<TEdit1*> shown = shownFields(*dialog);
    ASSERT_EQ(shown.size(), 3u);
    std::vector<std::pair<int, QString>> placed;
    for (TEdit1* f : shown)
        placed.emplace_back(f->Top(), f->Source().VariableName + u'=' + f->EditorText() + u'|'
                                          + (f->PromptLabel() ? f->PromptLabel()->Caption() : QString()));
    std::sort(placed.begin(), placed.end());
    // In the order of the parameters, 20 pixels apart (no shared border line).
    EXPECT_EQ(placed,
              (std::vector<std::pair<int, QString>>{
                  {50, "FROM_CITY=Λάρισα|City of the customers"}, {70, "LIMIT=|Limit"}, {90, "LIMIT=|Limit again"}}));
    for (TEdit1* f : shown)
        if (f->Source().VariableName == u"LIMIT")
            f->SetEditorText(QStringLiteral("900"));
    ASSERT_TRUE(runtime->CloseForm(dialog, {}));
    QString value;
    int type = 0;
    ASSERT_TRUE(report->Code());
    report->Code()->GetVar(QStringLiteral("city"), value, type, 0);
    EXPECT_EQ(value, "Λάρισα");
    report->Code()->GetVar(QStringLiteral("limit"), value, type, 0);
    EXPECT_EQ(value, "900");
    EXPECT_EQ(ReadIniValue(ini, QStringLiteral("VALUES"), QStringLiteral("LIMIT")), "900");
    runtime->CloseForm(report, {});

    // From a form that holds no report: a plain form, and the log says why.
    KeptLog log;
    TDForm* plain = runtime->OpenForm(asking);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->FindFieldEdit(QStringLiteral("NAME"))->Editor()->Visible());
    ASSERT_EQ(log.notices.size(), 1);
    EXPECT_TRUE(log.notices.front().contains(QStringLiteral("holds no report"))) << log.notices.front().toStdString();
    runtime->CloseForm(plain, {});
}

// The parts a form can be opened for that this system does not have yet (data collection):
// the form opens as a plain form, and the log names what is missing.
TEST_F(ParamDialog, OpeningsForMissingPartsNameWhatIsMissing)
{
    const struct {
        const char* options;  // the open text's options
        const char* queued;   // an entry of the open-options queue
        const char* logged;
    } cases[] = {
        {"PARAMS.FM", "DataCollect;17", "PARAMS.FM was opened for the data collection 17; data collection"},
    };
    for (const auto& c : cases) {
        KeptLog log;
        if (*c.queued)
            runtime->OpenOptions() << QString::fromLatin1(c.queued);
        FormOpenRequest request;
        request.Session = app.MainContext;
        request.Arguments = QStringList{"ptEdit", QString::fromLatin1(c.options), "WORK.CUSTOMER", "1", "1=CUST_ID"};
        TDForm* form = runtime->OpenForm(request);
        ASSERT_TRUE(form) << c.options;
        EXPECT_TRUE(form->FindFieldEdit(QStringLiteral("NAME"))->Editor()->Visible()) << c.options;
        ASSERT_EQ(log.notices.size(), 1) << c.options;
        EXPECT_TRUE(log.notices.front().startsWith(QString::fromLatin1(c.logged))) << log.notices.front().toStdString();
        EXPECT_TRUE(log.notices.front().contains(QStringLiteral("not part of this system yet")));
        runtime->CloseForm(form, {});
    }
}

}  // namespace
}  // namespace zentra::test
