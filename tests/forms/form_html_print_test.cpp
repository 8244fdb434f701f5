// A form printed as an HTML page: its fields as absolutely positioned inputs in the order of
// their places (top, then left) with their prompts as labels for them, the values written
// as text, the page kept as "htmlprint.html" in My Edits and handed to the browser; and
// "FormForward", the other form built-in that hands a form on.

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_file.h"
#include "forms/form_html_print.h"
#include "forms/shape.h"
#include "platform/ui/graphics.h"
#include "platform/ui/grids.h"
#include "script/engine.h"
#include "tests/forms/form_fixture.h"
#include <QRegularExpression>

#include <QFile>
#include <QImage>

namespace zentra::test {
namespace {

class FormHtmlPrint : public FormFixture {};

TEST_F(FormHtmlPrint, PrintWritesTheFieldsInPlaceOrderAndOpensThePage)
{
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('<b>Delta</b> & \"Co\"', 'Volos', 1)"));
    server->MyEditsFolder = dir.path();
    QStringList opened;
    RegisterFormPrintBuiltin(*runtime, [&](const QString& path) { opened << path; });
    FormSpec spec = customerForm(TTask::ptEdit, {});
    std::swap(spec.Groups[0].Fields[0], spec.Groups[0].Fields[1]);  // written out of place order
    writeForm(QStringLiteral("CUSTOMER_E.FM"), spec);
    TDForm* form = runtime->OpenForm(
        {.Arguments = {QStringLiteral("ptEdit"), QStringLiteral("CUSTOMER_E.FM"), QStringLiteral("WORK.CUSTOMER"),
                       QStringLiteral("1"), QStringLiteral("4=CUST_ID")},
         .Session = ctx});
    ASSERT_TRUE(form);

    engine->RunCommandText(QStringLiteral("call Print(\"\")"), form, ctx);
    ASSERT_EQ(opened, QStringList{dir.filePath(QStringLiteral("htmlprint.html"))})
        << RunState().LastError.toStdString();
    QFile file(opened.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QString all = lines.join(u'\n');
    ASSERT_GE(lines.size(), 8) << all.toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("<HTML><BODY>"));
    EXPECT_EQ(lines.last(), QStringLiteral("</BODY></HTML>"));
    // Name (top 10) comes first though the file has City first; each prompt names its field.
    const int name = int(lines.indexOf(
        QRegularExpression(QStringLiteral("^<INPUT TYPE=\"TEXT\" style=\"position:absolute;Left:\\d+;Top:10;.* "
                                          "NAME=ED1 ID=0 Value=\"&lt;b&gt;Delta&lt;/b&gt; &amp; &quot;Co&quot;\">$"))));
    const int city = int(lines.indexOf(QRegularExpression(QStringLiteral(
        "^<INPUT TYPE=\"TEXT\" style=\"position:absolute;Left:\\d+;Top:40;.* NAME=ED2 ID=1 Value=\"Volos\">$"))));
    EXPECT_GE(name, 1) << all.toStdString();
    EXPECT_GT(city, name) << all.toStdString();
    EXPECT_TRUE(lines.indexOf(QRegularExpression(
                    QStringLiteral("^<LABEL style=\"position:absolute;Left:\\d+;Top:10;.* FOR=0>Name</LABEL>$")))
                > 0)
        << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("<b>Delta")));
    // Three fields, each an input and its prompt: no prompt is written twice.
    EXPECT_EQ(all.count(QStringLiteral("<INPUT ")), 3);
    EXPECT_EQ(all.count(QStringLiteral("<LABEL ")), 3);
}

// A form opened as a report whose file holds no report page prints as a form page too.
TEST_F(FormHtmlPrint, AReportFormWithoutAReportPagePrintsAsAFormPage)
{
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Epsilon', 'Patra', 1)"));
    server->MyEditsFolder = dir.path();
    QStringList opened;
    RegisterFormPrintBuiltin(*runtime, [&](const QString& path) { opened << path; });
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    TDForm* form = runtime->OpenForm(
        {.Arguments = {QStringLiteral("ptReport"), QStringLiteral("CUSTOMER_E.FM"), QStringLiteral("WORK.CUSTOMER")},
         .Session = ctx});
    ASSERT_TRUE(form);
    ASSERT_EQ(form->Mode(), TTask::ptReport);
    RunState().LastError.clear();
    engine->RunCommandText(QStringLiteral("call Print(\"\")"), form, ctx);
    EXPECT_EQ(RunState().LastError, QString());
    ASSERT_EQ(opened, QStringList{dir.filePath(QStringLiteral("htmlprint.html"))});
    QFile file(opened.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<HTML><BODY>"));
}

TEST_F(FormHtmlPrint, ShapesComeBackFromTheFormFileAndPrintAsPicturesInPlace)
{
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Delta', 'Volos', 1)"));
    {
        const std::unique_ptr<TDForm> built(BuildForm(*runtime, customerForm(TTask::ptEdit, {})));
        auto* panel = dynamic_cast<TDPanel*>(built->DataGroups()[0]->View());
        ASSERT_TRUE(panel);
        const auto add = [&](int type, const QString& name, int left, int top) {
            auto* shape = new TShape1(built.get());
            shape->SetParent(panel);
            shape->SetBounds(left, top, 120, 60);
            shape->ShapeType = type;
            shape->ElementName = name;
            shape->FillColor = clYellow;
        };
        add(shape_type::Ellipse, QStringLiteral("BADGE"), 330, 15);
        add(shape_type::BarCode, QStringLiteral("CODE"), 330, 90);
        add(shape_type::Nothing, QStringLiteral("EMPTY"), 330, 160);
        SaveFormResource(*built, dir.filePath(QStringLiteral("CUSTOMER_S.FM")), false);
    }
    TDForm* form = runtime->OpenForm(
        {.Arguments = {QStringLiteral("ptEdit"), QStringLiteral("CUSTOMER_S.FM"), QStringLiteral("WORK.CUSTOMER"),
                       QStringLiteral("1"), QStringLiteral("4=CUST_ID")},
         .Session = ctx});
    ASSERT_TRUE(form);
    auto* panel = dynamic_cast<TDPanel*>(form->DataGroups()[0]->View());
    ASSERT_TRUE(panel);
    std::vector<TShape1*> shapes;
    for (int i = 0; i < panel->ControlCount(); ++i)
        if (auto* shape = dynamic_cast<TShape1*>(panel->Controls(i)))
            shapes.push_back(shape);
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0]->Owner(), form) << "the form owns its shapes";
    // Sent to the back: behind every other windowed element of the panel (controls without
    // a window, such as labels, always stand behind windowed ones).
    int firstOther = panel->ControlCount();
    for (int i = panel->ControlCount() - 1; i >= 0; --i)
        if (panel->Controls(i)->IsWinControl() && !dynamic_cast<TShape1*>(panel->Controls(i)))
            firstOther = i;
    for (TShape1* shape : shapes)
        EXPECT_LT(panel->IndexOfControl(shape), firstOther) << shape->ElementName.toStdString();
    EXPECT_EQ(shapes[0]->ElementName, QStringLiteral("EMPTY")) << "the last one read stands furthest back";
    TShape1* code = shapes[1];
    ASSERT_TRUE(code->InnerControl());
    EXPECT_EQ(code->InnerControl()->Name(), QStringLiteral("CODE_BARCODE"));

    const QString page = FormHtmlPage(*form).join(u'\n');
    const QRegularExpression badge(
        QStringLiteral("<IMG style=\"position:absolute;Left:330;Top:15;Height:60;Width:120;z-index:(-\\d+);\" "
                       "ALT=\"BADGE\" SRC=\"data:image/png;base64,([A-Za-z0-9+/=]+)\">"));
    const QRegularExpressionMatch match = badge.match(page);
    ASSERT_TRUE(match.hasMatch()) << page.left(2000).toStdString();
    // Behind the fields, at its place among the shapes: the last read stands furthest back.
    EXPECT_EQ(match.captured(1).toInt(), panel->IndexOfControl(shapes[2]) - panel->ControlCount());
    const QImage image = QImage::fromData(QByteArray::fromBase64(match.captured(2).toLatin1()), "PNG");
    ASSERT_EQ(image.size(), QSize(120, 60));
    EXPECT_EQ(image.pixelColor(60, 30), ToQColor(clYellow)) << "the picture is the shape as painted";
    EXPECT_TRUE(page.contains(
        QRegularExpression(QStringLiteral("Left:330;Top:90;Height:60;Width:120;z-index:-\\d+;\" ALT=\"CODE\""))));
    EXPECT_FALSE(page.contains(QStringLiteral("ALT=\"EMPTY\""))) << "a shape that draws nothing is left out";
}

TEST(FormHtmlFont, TheStyleTextCarriesSizePlusFourWeightAndFamily)
{
    TFont font;
    font.SetName(QStringLiteral("Tahoma"));
    font.SetSize(8);
    EXPECT_EQ(HtmlFontStyle(&font), QStringLiteral(";font-Size:12;color:#0;font-weight:normal;font-family:Tahoma"));
    font.SetStyle(FontStyle(fsBold));
    EXPECT_EQ(HtmlFontStyle(&font), QStringLiteral(";font-Size:12;color:#0;font-weight:bold;font-family:Tahoma"));
}

TEST_F(FormHtmlPrint, AGeneralFormPrintsItsStringGridsAsTablesInsteadOfItsPanels)
{
    const std::unique_ptr<TDForm> form(BuildForm(*runtime, customerForm(TTask::ptEdit, {})));
    form->SetMode(TTask::ptGeneral);
    auto* grid = new TStringGrid(form.get());
    grid->SetBounds(0, 0, 200, 60);
    grid->SetColCount(2);
    grid->SetRowCount(2);
    grid->SetColWidths(0, 80);
    grid->SetColWidths(1, 90);
    grid->SetCells(0, 0, QStringLiteral("Κωδικός"));
    grid->SetCells(1, 0, QStringLiteral("<b>Delta</b>"));
    grid->SetCells(0, 1, QStringLiteral("C001"));

    const QStringList lines = FormHtmlPage(*form);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    const QString& table = lines[1];
    EXPECT_TRUE(table.startsWith(
        QStringLiteral("<TABLE CELLPADDING=\"1\" CELLSPACING=\"1\" WIDTH=200 HEIGHT=60 BORDER=\"1\"><TR>")))
        << table.toStdString();
    EXPECT_TRUE(table.endsWith(QStringLiteral("</TR></TABLE>")));
    EXPECT_EQ(table.count(QStringLiteral("<TR>")), 2);
    EXPECT_EQ(table.count(QStringLiteral("<TD ")), 4);
    EXPECT_TRUE(table.contains(QStringLiteral("<TD WIDTH=\"90\"")));
    EXPECT_TRUE(table.contains(QStringLiteral(">Κωδικός</TD>")));
    EXPECT_TRUE(table.contains(QStringLiteral(">&nbsp;</TD>")));    // the empty cell keeps its frame
    EXPECT_TRUE(table.contains(QStringLiteral("&lt;b&gt;Delta")));  // texts are written as text
    EXPECT_FALSE(table.contains(QStringLiteral("<INPUT")));         // the panels are not printed
}

// "FormForward" saves the metric-value form to forward it; another form is left alone.
// This fixture has no server to save through, so the save is refused and the form stays
// open with its data: the refusal shows that the save was asked for.
TEST_F(FormHtmlPrint, FormForwardSavesTheMetricValueFormAndLeavesOtherFormsAlone)
{
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Delta', 'Volos', 1)"));
    writeForm(QStringLiteral("OV_METRIC_VAL_E.FM"), customerForm(TTask::ptEdit, {}));
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    const auto open = [&](const QString& name) {
        return runtime->OpenForm({.Arguments = {QStringLiteral("ptEdit"), name, QStringLiteral("WORK.CUSTOMER"),
                                                QStringLiteral("1"), QStringLiteral("4=CUST_ID")},
                                  .Session = ctx});
    };
    TDForm* other = open(QStringLiteral("CUSTOMER_E.FM"));
    ASSERT_TRUE(other);
    engine->RunCommandText(QStringLiteral("call FormForward()"), other, ctx);
    EXPECT_EQ(runtime->FByResName(QStringLiteral("CUSTOMER_E.FM")), other);
    EXPECT_TRUE(user->shown.isEmpty()) << user->shown.join(u'|').toStdString();
    runtime->CloseForm(other, {});

    TDForm* metric = open(QStringLiteral("OV_METRIC_VAL_E.FM"));
    ASSERT_TRUE(metric);
    engine->RunCommandText(QStringLiteral("call FormForward()"), metric, ctx);
    EXPECT_TRUE(user->shown.join(u'|').contains(QStringLiteral("\"SaveFormData\" needs the remote service")))
        << RunState().LastError.toStdString() << user->shown.join(u'|').toStdString();
    EXPECT_EQ(runtime->FByResName(QStringLiteral("OV_METRIC_VAL_E.FM")), metric);
}

}  // namespace
}  // namespace zentra::test
