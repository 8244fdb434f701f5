// A form printed as an HTML page: its fields as absolutely positioned inputs in the order of
// their places (top, then left) with their prompts as labels for them, the values written
// as text, the page kept as "htmlprint.html" in My Edits and handed to the browser.

#include "forms/dform.h"
#include "forms/form_html_print.h"
#include "platform/ui/graphics.h"
#include "script/engine.h"
#include <QRegularExpression>
#include "tests/forms/form_fixture.h"

#include <QFile>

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
    TDForm* form = runtime->OpenForm({{QStringLiteral("ptEdit"), QStringLiteral("CUSTOMER_E.FM"),
                                       QStringLiteral("WORK.CUSTOMER"), QStringLiteral("1"), QStringLiteral("4=CUST_ID")}});
    ASSERT_TRUE(form);

    engine->RunCommandText(QStringLiteral("call Print(\"\")"), form, ctx);
    ASSERT_EQ(opened, QStringList{dir.filePath(QStringLiteral("htmlprint.html"))}) << RunState().LastError.toStdString();
    QFile file(opened.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QString all = lines.join(u'\n');
    ASSERT_GE(lines.size(), 8) << all.toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("<HTML><BODY>"));
    EXPECT_EQ(lines.last(), QStringLiteral("</BODY></HTML>"));
    // Name (top 10) comes first though the file has City first; each prompt names its field.
    const int name = int(lines.indexOf(QRegularExpression(QStringLiteral("^<INPUT TYPE=\"TEXT\" style=\"position:absolute;Left:\\d+;Top:10;.* NAME=ED1 ID=0 Value=\"&lt;b&gt;Delta&lt;/b&gt; &amp; &quot;Co&quot;\">$"))));
    const int city = int(lines.indexOf(QRegularExpression(QStringLiteral("^<INPUT TYPE=\"TEXT\" style=\"position:absolute;Left:\\d+;Top:40;.* NAME=ED2 ID=1 Value=\"Volos\">$"))));
    EXPECT_GE(name, 1) << all.toStdString();
    EXPECT_GT(city, name) << all.toStdString();
    EXPECT_TRUE(lines.indexOf(QRegularExpression(QStringLiteral("^<LABEL style=\"position:absolute;Left:\\d+;Top:10;.* FOR=0>Name</LABEL>$"))) > 0)
        << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("<b>Delta")));
    // Three fields, each an input and its prompt: no prompt is written twice.
    EXPECT_EQ(all.count(QStringLiteral("<INPUT ")), 3);
    EXPECT_EQ(all.count(QStringLiteral("<LABEL ")), 3);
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

}  // namespace
}  // namespace zentra::test
