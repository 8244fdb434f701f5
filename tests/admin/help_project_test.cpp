// The generated help: field type names, script lines to HTML ("endif", "format", nine
// blanks, linked forms and tables, escaped text), and a whole project from a small
// catalogue and schema: the project, contents and index heads and entries, the start,
// action, procedure and table pages, the form passes, and names that are no plain names.

#include "admin/docs/help_project.h"
#include "admin/docs/help_text.h"
#include "script/engine.h"
#include "script/rule_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Checks the help generator from its smallest step to a whole run. Single calls come first: type
// codes to names, script lines to HTML with the forms they name, and a form's mode to the texts
// that open it. HelpProjectTest then fills a HelpSources with callbacks over a small made-up
// application, lets the generator write into a temporary folder and reads the files back line by
// line. The callbacks point into the fixture or the test body and record openings, closings and
// log lines there, so a test replaces the ones it needs before the run starts. The last test takes
// the run step by step and ends it with a form still open.
class HelpText : public testing::Test {
protected:
    ScriptEngine engine;
    // ScriptToHtml takes its tokenizer as a function, so the lines here are cut by the script
    // engine itself. The lambda reaches the engine through this fixture and must not be kept
    // longer than it.
    TokenSplitter split = [this](const QString& line) { return SplitLineTokens(engine, line); };
};

TEST_F(HelpText, FieldTypeNamesFollowTheLowSevenBits)
{
    struct Case {
        int code;
        const char* name;
    };
    // The code is cut to its low seven bits first: 128 + 3 = 131 leaves 3, the "Integer" type.
    // Code 0 has a name of its own, "Unknown", while 38 and 127 give an empty text.
    for (const Case& c : {Case{0, "Unknown"}, Case{1, "String"}, Case{14, "AutoInc"}, Case{16, "Memo"},
                          Case{37, "FMTBcd"}, Case{38, ""}, Case{128 + 3, "Integer"}, Case{127, ""}})
        EXPECT_EQ(FieldTypeName(c.code), QString::fromLatin1(c.name)) << c.code;
}

TEST_F(HelpText, ScriptLinesAreColouredLinkedAndIndented)
{
    const QString blue = "<FONT COLOR=\"0033FF\">", red = "<FONT COLOR=\"#FF0000\">", end = "</FONT>";
    struct Case {
        QString line, html;
    };
    // Keywords are coloured wherever their letters stand, even inside a word: "endif" becomes two
    // coloured pieces and "format" a coloured "for" followed by "mat". Nine leading blanks give
    // eight &nbsp; and one plain blank, while two give two &nbsp;. SQL words are red, and the red
    // AND takes the blanks around it into its tag.
    const Case cases[] = {
        {"endif", blue + "end" + end + blue + "if" + end},
        {"x = format(y)", "x = " + blue + "for" + end + "mat(y)"},
        {"         x = 1", QString("&nbsp;").repeated(8) + " x = 1"},
        {"  if a then", "&nbsp;&nbsp;" + blue + "if" + end + " a " + blue + "then" + end},
        {"SELECT * FROM T WHERE A<1 AND B", red + "SELECT" + end + " * " + red + "FROM" + end + " T " + red + "WHERE"
                                                + end + " A&lt;1" + red + " AND " + end + "B"},
        {"x = \"<b>\" & y", "x = &quot;&lt;b&gt;&quot; &amp; y"},
    };
    for (const Case& c : cases) {
        // ScriptToHtml rewrites the list in place and adds to the found forms, so each case gets a
        // list and a FoundForms of its own. No case here opens a form, so the found list has to
        // stay empty.
        QStringList lines{c.line};
        FoundForms found;
        ScriptToHtml(lines, found, split);
        EXPECT_EQ(lines.first(), c.html) << c.line.toStdString();
        EXPECT_TRUE(found.forms.isEmpty());
    }

    QStringList lines{"call OpenFormTop(\"ptEdit\",\"ORDERS.FM\",\"WORK.ORDERS\",1)"};
    FoundForms found;
    ScriptToHtml(lines, found, split);
    // One open command adds one entry to each of the three lists, so the same position in forms,
    // modes and sources describes the same command. The mode is kept as the script wrote it,
    // ptEdit, and is not yet turned into ptAppend.
    EXPECT_EQ(found.forms, QStringList{"ORDERS.FM"});
    EXPECT_EQ(found.modes, QStringList{"ptEdit"});
    EXPECT_EQ(found.sources, QStringList{"WORK.ORDERS"});
    EXPECT_TRUE(lines.first().contains("&#34;<A HREF='ORDERS.FM.htm'>ORDERS.FM</A>&#34;"))
        << lines.first().toStdString();
    // Only the table part of "WORK.ORDERS" becomes a link, to the page T_ORDERS.htm; the prefix
    // and its dot stay in front as plain text. The quotes around a linked text are written as
    // &#34;, where other quotes become &quot;.
    EXPECT_TRUE(lines.first().contains("&#34;WORK.<A HREF='T_ORDERS.htm'>ORDERS</A>&#34;"))
        << lines.first().toStdString();
}

TEST(HelpForms, TheNextPassOpensAFormInItsMode)
{
    // A source without a prefix gets one from the mode: ORDERS becomes QRY.ORDERS for a browse and
    // WORK.ORDERS for an edit. ptEdit is opened as ptAppend with "1" as the fourth text; a browse
    // leaves that text empty.
    EXPECT_EQ(FormOpenTexts("ORDERS.FM", "ptBrowse", "ORDERS"),
              QStringList({"ptBrowse", "ORDERS.FM", "QRY.ORDERS", ""}));
    EXPECT_EQ(FormOpenTexts("ORDERS.FM", "ptEdit", "ORDERS"),
              QStringList({"ptAppend", "ORDERS.FM", "WORK.ORDERS", "1"}));
    // As its command named it: a browse of a table, a browse of a query, an edit form.
    EXPECT_EQ(FormOpenTexts("CUSTOMER_B.FM", "ptBrowse", "WORK.CUSTOMER"),
              QStringList({"ptBrowse", "CUSTOMER_B.FM", "WORK.CUSTOMER", ""}));
    // A source that already has a prefix is passed on unchanged, so the browse keeps QRY.ORDER_R
    // and does not get a second QRY. in front.
    EXPECT_EQ(FormOpenTexts("ORDER_L.FM", "ptBrowse", "QRY.ORDER_R"),
              QStringList({"ptBrowse", "ORDER_L.FM", "QRY.ORDER_R", ""}));
    EXPECT_EQ(FormOpenTexts("CUSTOMER_E.FM", "ptEdit", "WORK.CUSTOMER"),
              QStringList({"ptAppend", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1"}));
}

// Holds the made-up SHOP application, its folder and the records of what a run did. The callbacks
// in sources capture this fixture, so a run must end before the fixture does; the temporary folder
// and the pages in it go away with dir.
class HelpProjectTest : public testing::Test {
protected:
    // Runs before each test and gives it a complete set of sources, so a test overrides only the
    // callbacks it is about. The output folder is not made here: its path is only handed to the
    // generator.
    void SetUp() override
    {
        resources = dir.filePath("RESOURCES");
        QDir().mkpath(resources);
        write(resources + "/SAVE_ORDER.CD", "proc main\n  if x then\nendp\n");
        write(resources + "/EMPTY.CD", "");
        sources.outputFolder = resources + "/Documentor";
        sources.projectName = "SHOP";
        sources.resourcesFolder = resources;
        // The folder as the start page prints it. It differs from resourcesFolder, the temporary
        // folder where the script files really are, so the expected page text does not change from
        // run to run.
        sources.resourcesShown = "C:\\Apps\\SHOP\\RESOURCES";
        // Three kinds of action: a command that opens a form, a name with markup and an empty
        // command, and a key holding a path. The first two get the pages _ACT7.htm and _ACT8.htm;
        // the third gets a log line and no page.
        sources.actions = [] {
            return std::vector<HelpAction>{
                {"7", "Orders", "call OpenFormTop(\"ptBrowse\",\"ORDERS.FM\",\"QRY.ORDERS\")"},
                {"8", "Run <now>", ""},
                {"../9", "Escape", ""},
            };
        };
        sources.tables = [] {
            // A field is its name, type code and size. Code 14 shows as AutoInc, and its size 0 as
            // an empty Length cell. NOTES has no index, which brings out the sentence that
            // replaces the index list.
            return std::vector<HelpTable>{{"ORDERS", {{"ORD_ID", 14, 0}, {"NAME", 1, 40}}, {{"ORD_KEY", "ORD_ID"}}},
                                          {"NOTES", {{"TXT", 16, 0}}, {}}};
        };
        // ORDERS.FM opens LINES.FM, which opens ORDERS.FM again.
        sources.openForm = [this](const QString& form, const QStringList& texts) -> std::optional<HelpForm> {
            // Notes each opening with its four texts joined by commas, so a test can check both
            // the order and the mode. An empty fourth text shows as a comma at the end, as in
            // "ORDERS.FM ptBrowse,ORDERS.FM,QRY.ORDERS,".
            opened << form + " " + texts.join(',');
            HelpForm f;
            f.title = form + " title";
            // The page shows this 100 by 50 picture at 80 by 40, and the stored file has that
            // smaller size too.
            f.picture = QImage(100, 50, QImage::Format_RGB32);
            f.picture.fill(Qt::blue);
            const QString other = form == "ORDERS.FM" ? "LINES.FM" : "ORDERS.FM";
            f.buttons.push_back({"Open", "call OpenFormTop(\"ptEdit\",\"" + other + "\",\"WORK.ORDERS\",1)"});
            // Holds the three kinds of call a form script can make here: to Local, which the
            // script defines itself; to SAVE_ORDER, which has a .CD file in the resources; and to
            // the function TOTAL, which has none. Only SAVE_ORDER gets a page.
            f.script = {"proc Local", "endp", "call Local", "call SAVE_ORDER", "x = TOTAL(1)"};
            return f;
        };
        sources.split = [this](const QString& line) { return SplitLineTokens(engine, line); };
        sources.log = [this](const QString& line) { log << line; };
        sources.trace = [](const QString&) {};
    }

    // ASSERT_TRUE needs a function returning void and leaves only this helper, so after a failed
    // open the calling test still goes on. The file is flushed and closed when the QFile goes out
    // of scope.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Reads a written file back as its lines. A file that can't be opened gives one line with its
    // name, so a comparison fails with a readable text. Latin-1 turns each byte into one
    // character, so no byte is lost in reading.
    QStringList lines(const QString& file)
    {
        QFile f(sources.outputFolder + "/" + file);
        if (!f.open(QIODevice::ReadOnly))
            return {"<missing " + file + ">"};
        QStringList all = QString::fromLatin1(f.readAll()).split("\r\n");
        // The files end in a line break, so the split leaves an empty text at the end:
        // "A\r\nB\r\n" gives "A", "B" and "". Dropping it makes last() and the checks counted from
        // the end meet the real last line.
        all.removeLast();
        return all;
    }

    QTemporaryDir dir;
    QString resources;
    ScriptEngine engine;
    HelpSources sources;
    QStringList log, opened;
};

TEST_F(HelpProjectTest, AWholeProject)
{
    GenerateHelpProject(sources);
    const QStringList project = lines("SHOP.hhp");
    // The fixed head takes positions 0 to 7, with [FILES] last. The page names start at position 8
    // with the start page, which is why the list below is read from there.
    EXPECT_EQ(project.mid(0, 9),
              QStringList({"[OPTIONS]", "Compatibility=1.1 or later", "Compiled file=SHOP.chm",
                           "Contents file=SHOP.hhc", "Default topic=SHOPstart.htm", "Index file=SHOP.hhk",
                           "Full-text search=Yes", "[FILES]", "SHOPstart.htm"}));
    // The pages in the order written: the form passes give ORDERS, LINES, ORDERS, LINES.
    QStringList files;
    for (const QString& line : project.mid(8))
        files << line;
    EXPECT_EQ(files, QStringList({"SHOPstart.htm", "_ACT7.htm", "_ACT8.htm", "ORDERS.FM.htm", "LINES.FM.htm",
                                  "ORDERS.FM.htm", "LINES.FM.htm", "P_SAVE_ORDER.htm", "T_ORDERS.htm", "T_NOTES.htm"}));
    // The action opens ORDERS.FM as a browse of QRY.ORDERS. After that each form is opened the way
    // the other's button names it, ptEdit turned into ptAppend. The two name each other without
    // end, yet the passes stop after four openings.
    EXPECT_EQ(opened,
              QStringList({"ORDERS.FM ptBrowse,ORDERS.FM,QRY.ORDERS,", "LINES.FM ptAppend,LINES.FM,WORK.ORDERS,1",
                           "ORDERS.FM ptAppend,ORDERS.FM,WORK.ORDERS,1", "LINES.FM ptAppend,LINES.FM,WORK.ORDERS,1"}));
    EXPECT_TRUE(log.contains("The action key \"../9\" is no plain name: no page"));

    const QStringList contents = lines("SHOP.hhc");
    EXPECT_EQ(
        contents.mid(0, 13),
        QStringList({"<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">", "<HTML>", "<HEAD>",
                     "<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">",
                     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-7\">",
                     "<meta http-equiv=\"Content-Language\" content=\"el\">", "<!-- Sitemap 1.0 -->", "</HEAD><BODY>",
                     "<OBJECT type=\"text/site properties\">", "\t<param name=\"Window Styles\" value=\"0x800025\">",
                     "\t<param name=\"ImageType\" value=\"Folder\">", "</OBJECT>", "<UL>"}));
    // The start page stands in a list of its own, one level deeper than the sections. A section
    // heading such as "Actions Catalog" has a Name but no Local, since there is no page behind it.
    EXPECT_EQ(
        contents.mid(13, 10),
        QStringList({"\t<UL>", "\t\t<LI><OBJECT type=\"text/sitemap\">", "\t\t\t<param name=\"Name\" value=\"Start\">",
                     "\t\t\t<param name=\"Local\" value=\"SHOPstart.htm\">", "\t\t\t</OBJECT>",
                     "\t\t\t<A HREF=\"SHOPstart.htm\">SHOPstart.htm</A><BR>", "\t</UL>",
                     "\t<LI><OBJECT type=\"text/sitemap\">", "\t\t<param name=\"Name\" value=\"Actions Catalog\">",
                     "\t\t</OBJECT>"}));
    EXPECT_EQ(contents.mid(contents.size() - 2), QStringList({"</UL>", "</BODY></HTML>"}));
    const QStringList index = lines("SHOP.hhk");
    // The index calls the start page "First Page" where the contents call it "Start"; both lead to
    // SHOPstart.htm.
    EXPECT_EQ(index.mid(8, 5), QStringList({"<UL>", "<LI> <OBJECT type=\"text/sitemap\">",
                                            "<param name=\"Keyword\" value=\"First Page\">",
                                            "<param name=\"Local\" value=\"SHOPstart.htm\">", "</OBJECT>"}));

    const QStringList start = lines("SHOPstart.htm");
    EXPECT_EQ(start.at(6), "<Title>start</Title>");
    EXPECT_EQ(start.at(12), "<TD WIDTH=2000 bgcolor=\"#FFCC00\">");
    EXPECT_EQ(start.at(14), "<font face=Currier size=5>");
    EXPECT_EQ(start.at(15), "<br><p style=\"text-align: center;\">zentra VEL</p>");
    EXPECT_EQ(start.mid(19, 2), QStringList({"</TABLE>", "</TABLE>"}));
    EXPECT_EQ(start.mid(21, 5), QStringList({"<BR><BR>This help file was created automaticaly by zentra Documentor<BR>",
                                             "Contains the resources of a zentra VEL application that are found in the "
                                             "directory..<BR>",
                                             "<BR>[C:\\Apps\\SHOP\\RESOURCES]",
                                             "<BR><BR>The project that defines the contents is..<br>", "<BR>[SHOP]"}));
    // Then every page, by its section, as the contents list them.
    EXPECT_EQ(start.mid(26, 4), QStringList({"<P><B>Actions Catalog</B></P>", "<A HREF=\"_ACT7.htm\">Orders</A><BR>",
                                             "<A HREF=\"_ACT8.htm\">Run &lt;now&gt;</A><BR>", "<P><B>Forms</B></P>"}));
    EXPECT_TRUE(start.contains("<A HREF=\"T_ORDERS.htm\">ORDERS</A><BR>")) << start.join('\n').toStdString();
    EXPECT_EQ(start.mid(start.size() - 2), QStringList({"</BODY>", "</HTML>"}));

    const QStringList action = lines("_ACT7.htm");
    EXPECT_EQ(action.at(6), "<Title>Record : Orders</Title>");
    // The command is shown escaped but without links, and what was read out of it follows: the
    // procedure, the form as a link, and the source. QRY.ORDERS appears as "Query : ORDERS", its
    // prefix turned into the label.
    EXPECT_EQ(action.mid(9),
              QStringList({"<P></P>", "<font face=Currier size=2>", "<P><B>Orders</B></P>",
                           "call OpenFormTop(&quot;ptBrowse&quot;,&quot;ORDERS.FM&quot;,&quot;QRY.ORDERS&quot;)<br>",
                           "Procedure : OpenFormTop<br>", "Form : <A HREF=\"ORDERS.FM.htm\">ORDERS.FM</A><br>",
                           "Query : ORDERS<br>", "</BODY>", "</HTML>"}));
    // Text from the database is escaped; an empty command still gets its page.
    EXPECT_TRUE(lines("_ACT8.htm").contains("<P><B>Run &lt;now&gt;</B></P>"));
    EXPECT_TRUE(lines("_ACT8.htm").contains("Procedure : <br>"));

    const QStringList form = lines("ORDERS.FM.htm");
    // The picture is stored compressed: a help of many forms stays small and compiles fast.
    EXPECT_TRUE(form.contains("<IMG SRC=\"BF_ORDERS.FM.png\" USEMAP=\"#test\" BORDER=0 WIDTH=80 HEIGHT=40>"));
    QFile picture(sources.outputFolder + "/BF_ORDERS.FM.png");
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    // These eight bytes open every PNG file, so the check goes by the content and not by the
    // file's extension.
    EXPECT_EQ(picture.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(QImage(picture.fileName()).size(), QSize(80, 40));
    EXPECT_FALSE(QFile::exists(sources.outputFolder + "/BF_ORDERS.FM.bmp"));
    EXPECT_TRUE(form.contains("<br>Title : ORDERS.FM title<br>"));
    // A button is listed as its caption, a comma and its command. The mode keeps &quot; quotes,
    // while the linked form and table stand between &#34; quotes.
    EXPECT_TRUE(form.contains("Open, call OpenFormTop(&quot;ptEdit&quot;,&#34;<A HREF='LINES.FM.htm'>LINES.FM</A>&#34;,"
                              "&#34;WORK.<A HREF='T_ORDERS.htm'>ORDERS</A>&#34;,1)<br>"));
    // Found in the form's script: the procedure it calls (not its own) and the function.
    EXPECT_FALSE(QFile::exists(sources.outputFolder + "/P_Local.htm"));
    EXPECT_FALSE(QFile::exists(sources.outputFolder + "/F_TOTAL.htm"));  // no script file, no page
    EXPECT_FALSE(QFile::exists(sources.outputFolder + "/P_EMPTY.htm"));

    const QStringList procedure = lines("P_SAVE_ORDER.htm");
    // Compared without regard to case, because the way the title tag is written is not what
    // matters here.
    EXPECT_TRUE(procedure.contains("<title>SAVE_ORDER</title>", Qt::CaseInsensitive));
    EXPECT_TRUE(
        procedure.contains("&nbsp;&nbsp;<FONT COLOR=\"0033FF\">if</FONT> x <FONT COLOR=\"0033FF\">then</FONT><br>"));

    const QStringList table = lines("T_NOTES.htm");
    EXPECT_TRUE(table.contains("No indexes for this table"));
    const QStringList orders = lines("T_ORDERS.htm");
    const qsizetype length = orders.indexOf("Length");
    ASSERT_GT(length, 0);
    // ORD_ID's size 0 leaves its Length cell without a text line.
    const qsizetype id = orders.indexOf("ORD_ID");
    // Cells are seven lines apart: the name stands at id, the type AutoInc at id + 7, and the font
    // tag of the Length cell at id + 13. A length would stand at id + 14, so finding the closing
    // tag there shows that the cell is empty.
    EXPECT_EQ(orders.mid(id + 7, 7),
              QStringList({"AutoInc", "</FONT>", "</P>", "</TD>", "<TD WIDTH=50 bgcolor=\"#F0F0F0\">", "<P>",
                           "<font face=Currier size=2>"}));
    EXPECT_EQ(orders.at(id + 14), "</FONT>");
}

// Forms are reached from the commands of the actions. With no action there is nowhere to start, so
// openForm is never called, although the sources could still open both forms.
TEST_F(HelpProjectTest, AnEmptyCatalogueDocumentsNoForms)
{
    sources.actions = [] { return std::vector<HelpAction>{}; };
    GenerateHelpProject(sources);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(lines("SHOP.hhp").join('\n').contains(".FM.htm"));
}

// The sections of a form page from what the opened form holds: a bar's shown slots only,
// with its hint or without; a command of the form's own procedure marked local; forms,
// reports and tables of a command linked; a field repeated on a group's lines listed once;
// a field without a column by its parameter.
TEST_F(HelpProjectTest, AFormPageListsItsToolBarsButtonsAndFields)
{
    sources.actions = [] {
        return std::vector<HelpAction>{{"7", "Orders", "call OpenFormTop(\"ptBrowse\",\"ORDERS.FM\",\"QRY.ORDERS\")"}};
    };
    sources.openForm = [this](const QString& form, const QStringList& texts) -> std::optional<HelpForm> {
        opened << form + " " + texts.join(',');
        // Any other form can't be opened. LINES.FM still gets a page saying so, which keeps the
        // links to it from leading nowhere.
        if (form != "ORDERS.FM")
            return std::nullopt;
        HelpForm f;
        f.title = "Orders";
        // The bar has 19 slots, 0 to 18, each with a shown flag and a command. Slot 1 is hidden,
        // so neither its command nor its procedure may appear in the help; the second bar uses the
        // last slot, 18.
        HelpForm::Navigator bar{"Orders bar", std::vector<HelpForm::NavigatorButton>(19)};
        bar.buttons[0] = {true, "call Local()"};
        bar.buttons[1] = {false, "call Hidden()"};
        bar.buttons[2] = {true, "call OpenFormTop(\"ptEdit\",\"LINES.FM\",\"WORK.LINES\",1)"};
        // A bar without a hint: its line starts with the command itself, with no text and comma in
        // front.
        HelpForm::Navigator plain{"", std::vector<HelpForm::NavigatorButton>(19)};
        plain.buttons[18] = {true, "call Print(\"ORDERS.RT\")"};
        f.navigators = {bar, plain};
        f.buttons = {{"Save", "call SAVE_ORDER()"}};
        // The two "Line qty" entries differ only in their last number, -1 and 1, and come out as
        // one line. "Discount" has neither column nor table, so the parameter DISC stands in the
        // brackets.
        f.fields = {{"Order no", "ORD_ID", "ORDERS", "", 0},
                    {"Line qty", "QTY", "LINES", "", -1},
                    {"Line qty", "QTY", "LINES", "", 1},
                    {"Discount", "", "", "DISC", 0}};
        f.script = {"proc Local", "endp"};
        return f;
    };
    write(resources + "/HIDDEN.CD", "proc main\nendp\n");
    GenerateHelpProject(sources);
    const QStringList page = lines("ORDERS.FM.htm");
    const qsizetype toolbars = page.indexOf("<P><b>Toolbars</b></P>");
    ASSERT_GT(toolbars, 0);
    // "(local)" stands on a line before the command it marks, because the form's script defines
    // Local itself. Blanks in field captions become &nbsp;, so "Order no" is compared as
    // "Order&nbsp;no".
    EXPECT_EQ(
        page.mid(toolbars, 13),
        QStringList({"<P><b>Toolbars</b></P>", "(local)<br>", "Orders bar, call Local()<br>",
                     "Orders bar, call OpenFormTop(&quot;ptEdit&quot;,&#34;<A HREF='LINES.FM.htm'>LINES.FM</A>&#34;,"
                     "&#34;WORK.<A HREF='T_LINES.htm'>LINES</A>&#34;,1)<br>",
                     "call Print(&#34;<A HREF='ORDERS.RT.htm'>ORDERS.RT</A>&#34;)<br>", "<br><b>Buttons</b><br>",
                     "Save, call SAVE_ORDER()<br>", "<p><b>Fields</b></p>", "Order&nbsp;no&nbsp;(ORDERS.ORD_ID)<br>",
                     "Line&nbsp;qty&nbsp;(LINES.QTY)<br>", "Discount&nbsp;(DISC)<br>",
                     "<p><br><b>OrvoScript</b><br><br></p>", page.at(toolbars + 12)}));
    // The bar's form goes to the next pass in its mode; the hidden slot's procedure is
    // not looked for, the button's is.
    EXPECT_TRUE(opened.contains("LINES.FM ptAppend,LINES.FM,WORK.LINES,1")) << opened.join("; ").toStdString();
    EXPECT_TRUE(QFile::exists(sources.outputFolder + "/P_SAVE_ORDER.htm"));
    EXPECT_FALSE(QFile::exists(sources.outputFolder + "/P_Hidden.htm"));
    EXPECT_TRUE(lines("LINES.FM.htm").contains("<br>This form could not be opened<br>"));
}

// A run taken a step at a time and stopped with a form open for its picture: the form is
// pictured and closed, its page finished, and the contents, the index and the start page
// closed over the pages written so far. A run dropped that way closes its form too.
TEST_F(HelpProjectTest, ARunStoppedWithAFormInHandLeavesWholeFiles)
{
    QStringList closed;
    // This form hands over pictureAndClose in place of a ready picture, so it stays open until
    // that function is called. It has no buttons and no script, so it leads to no other form.
    sources.openForm = [&closed](const QString& form, const QStringList&) -> std::optional<HelpForm> {
        HelpForm f;
        f.title = form + " title";
        // The form name is captured by value because the function is called after openForm has
        // returned, when the reference may no longer be valid. The list is captured by reference
        // and belongs to the test body, which outlives both runs.
        f.pictureAndClose = [&closed, form] {
            closed << form;
            QImage picture(100, 50, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            return picture;
        };
        return f;
    };
    {
        HelpProjectRun run(sources);
        EXPECT_EQ(run.Next(), HelpProjectRun::Step::Written);      // the project files, the action pages
        EXPECT_EQ(run.Next(), HelpProjectRun::Step::FormToPaint);  // ORDERS.FM is open
        EXPECT_TRUE(closed.isEmpty());
        // Stop finishes the form in hand before it returns: the list of closed forms already holds
        // ORDERS.FM at the next line, without another call of Next, which from then on gives Done.
        run.Stop();
        EXPECT_EQ(closed, QStringList{"ORDERS.FM"});
        EXPECT_EQ(run.Next(), HelpProjectRun::Step::Done);
    }
    const QStringList page = lines("ORDERS.FM.htm");
    EXPECT_TRUE(page.contains("<IMG SRC=\"BF_ORDERS.FM.png\" USEMAP=\"#test\" BORDER=0 WIDTH=80 HEIGHT=40>"));
    EXPECT_EQ(page.mid(page.size() - 2), QStringList({"</BODY>", "</HTML>"}));
    for (const char* file : {"SHOP.hhc", "SHOP.hhk"})
        EXPECT_EQ(lines(file).mid(lines(file).size() - 2), QStringList({"</UL>", "</BODY></HTML>"})) << file;
    const QStringList start = lines("SHOPstart.htm");
    EXPECT_TRUE(start.contains("<A HREF=\"ORDERS.FM.htm\">ORDERS.FM</A><BR>"));
    EXPECT_EQ(start.last(), "</HTML>");
    // What comes after the form in hand is not written.
    EXPECT_FALSE(QFile::exists(sources.outputFolder + "/LINES.FM.htm"));
    EXPECT_FALSE(QFile::exists(sources.outputFolder + "/T_ORDERS.htm"));

    // Emptied so that the list below holds only what the second run closes.
    closed.clear();
    {
        // This run is left without Stop. The end of the block destroys it while the form is open,
        // and that alone has to close the form, exactly once.
        HelpProjectRun dropped(sources);
        dropped.Next();
        EXPECT_EQ(dropped.Next(), HelpProjectRun::Step::FormToPaint);
    }
    EXPECT_EQ(closed, QStringList{"ORDERS.FM"});
}

}  // namespace
}  // namespace zentra
