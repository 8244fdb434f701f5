// What a cube report keeps and hands on, against goldens where the text is fixed: the
// report file (".MI") written and read back, the map of a saved view as UTF-16 XML, the
// table's 30 settings as INI text with the defaults a missing key takes, the script a
// design generates with its exact indents, the command that opens a published view, the
// text measures read as numbers, and the table exported as a PDF picture; and the
// query-design file of the MIS designer, written and read back.

#include "cube/cube_export.h"
#include "cube/cube_map_xml.h"
#include "cube/cube_query_design.h"
#include "cube/cube_report_file.h"
#include "cube/cube_script.h"
#include "cube/cube_view_settings.h"

#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "storage/resources/res_stream.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::cube {
namespace {

// Reads the golden as bytes, without translating line ends, so comparisons see what is stored. A
// missing golden fails the check and gives an empty text, as an ASSERT cannot be used here.
QString golden(const char* name)
{
    QFile file(QStringLiteral(ZENTRA_CUBE_GOLDEN_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// Three orders and a built cube shared by the file tests. The folder is removed with the fixture,
// so written files do not reach another test.
class CubeFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        FactColumn& country = facts.addColumn("COUNTRY", FactKind::Text);
        FactColumn& kind = facts.addColumn("KIND", FactKind::Text);
        FactColumn& date = facts.addColumn("ODATE", FactKind::Date);
        FactColumn& value = facts.addColumn("TOTAL", FactKind::Number);
        // The second country contains characters that XML reserves, so the saved map has to escape
        // them. Greece has one order of each kind, which gives a filter on kind something to
        // remove.
        const struct {
            const char* country;
            const char* kind;
            QDate date;
            double value;
        } orders[] = {{"Greece", "Retail", {2026, 1, 5}, 10},
                      {"Greece", "Trade", {2026, 2, 5}, 20},
                      {"Italy <&> Co", "Retail", {2026, 2, 14}, 40}};
        for (const auto& o : orders) {
            country.appendText(QString::fromUtf8(o.country));
            kind.appendText(QString::fromLatin1(o.kind));
            // Dates are stored as day numbers in a numeric append, unlike the two text columns.
            date.appendNumber(daynum::fromDate(o.date));
            value.appendNumber(o.value);
        }
        // Tests refer to these by position: dimensions 0 country, 1 kind, 2 month; measures 0 the
        // sum and 1 the count, both over TOTAL.
        cube = std::make_unique<Cube>(
            facts,
            std::vector<DimensionSpec>{DimensionFromOptions("COUNTRY", "display=Country;type=row"),
                                       DimensionFromOptions("KIND", "display=Kind"),
                                       DimensionFromOptions("ODATE", "display=Month;type=column;wrapto=months")},
            std::vector<MeasureSpec>{MeasureFromOptions("TOTAL", "display=Sum;format=#,0.00"),
                                     MeasureFromOptions("TOTAL", "display=Orders;format=#,0;calctype=count")});
        cube->Build();
    }
    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    FactTable facts;
    std::unique_ptr<Cube> cube;
};

TEST_F(CubeFiles, TheReportFileKeepsItsScriptAndSkipsRecordsItDoesNotKnow)
{
    // Greek letters, quotes, a blank line and a last line without an ending must all survive the
    // round trip.
    const QString script = QStringLiteral("lib\n\nproc Form_Start()\n     call SetCaption(\"Πωλήσεις\")\nend");
    WriteCubeReportFile(path("SALES.MI"), script);
    EXPECT_EQ(ReadCubeReportFile(path("SALES.MI")), script);

    QFile written(path("SALES.MI"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(quint8(bytes[0]), 1);                                // version
    // The low byte comes first, so the two bytes are joined by hand and the check does not depend
    // on the machine's byte order.
    EXPECT_EQ(quint8(bytes[1]) | (quint8(bytes[2]) << 8), 15000);  // script holder
    EXPECT_EQ(quint8(bytes[3]) | (quint8(bytes[4]) << 8), 1);      // the script's record

    // A file a later version enriched: a record before the script and a nested object after.
    TRes later;
    // The pieces are written in the order a reader meets them: version, kind of object, then its
    // records up to the end tag.
    later.WriteVersionByte(1);
    later.WriteKindWord(kScriptHolderKind);
    // Tag 7 stands before the script and must be skipped by its length for the script to be found.
    later.WriteString(7, QStringLiteral("note"));
    later.WriteAnsiString(1, QStringLiteral("lib"));
    later.WriteTag(10001);
    // The nested object has a record with tag 1 too, the tag of the script. It must be skipped as
    // a whole, or "inner" would replace "lib".
    later.WriteString(1, QStringLiteral("inner"));
    // This closes the nested object and the next end tag the holder itself; both are needed for
    // the nesting to balance.
    later.WriteEndTag();
    later.WriteEndTag();
    later.SaveToFile(path("LATER.MI"));
    EXPECT_EQ(ReadCubeReportFile(path("LATER.MI")), "lib");

    EXPECT_THROW(ReadCubeReportFile(path("MISSING.MI")), Exception);
    QFile cut(path("CUT.MI"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Eight bytes hold the version, the kind and the record's tag, five bytes in all, and then
    // just the start of the script record, so the read runs out of data.
    cut.write(bytes.left(8));
    cut.close();
    EXPECT_THROW(ReadCubeReportFile(path("CUT.MI")), Exception);
}

TEST_F(CubeFiles, TheMapIsUtf16XmlThatReadsBackIntoTheSameLayout)
{
    CubeMap map;
    // Month on rows and country on columns, one column level, a filter on kind, the count alone
    // and no totals: enough parts set for a lost one to show after reading.
    map.rows = {2};
    map.columns = {0};
    map.columnLevels = 1;
    map.filters = {{1, cube->ItemIndex(1, "Trade")}};
    map.measures = {1};
    map.totals = false;
    const QByteArray xml = WriteMapXml(*cube, map);
    // Little-endian UTF-16 with its byte order mark, as the declaration says.
    ASSERT_GE(xml.size(), 4);
    EXPECT_EQ(quint8(xml[0]), 0xFF);
    EXPECT_EQ(quint8(xml[1]), 0xFE);
    // The length is given because the text contains a zero byte: in little-endian order < is
    // followed by its empty high byte.
    EXPECT_EQ(xml.mid(2, 2), QByteArray("<\0", 2));
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    // The two bytes of the order mark are dropped before decoding, so they do not appear in the
    // comparison.
    QString text = utf16(xml.mid(2));
    EXPECT_EQ(text, golden("cube_view_map.golden"));

    const CubeMap read = ReadMapXml(*cube, xml);
    EXPECT_EQ(read.rows, map.rows);
    EXPECT_EQ(read.columns, map.columns);
    EXPECT_EQ(read.columnLevels, 1);
    // The row levels were not set above, so reading must give back -1 for them.
    EXPECT_EQ(read.rowLevels, -1);
    EXPECT_EQ(read.filters, map.filters);
    EXPECT_EQ(read.measures, map.measures);
    EXPECT_FALSE(read.totals);
    // The layouts are compared as well, since equal fields matter only if both maps draw the same
    // table.
    EXPECT_EQ(LayOut(*cube, read).text(), LayOut(*cube, map).text());

    // A view of a report that has since lost a field and an item: the rest still applies.
    text.replace("field=\"COUNTRY\"", "field=\"GONE\"").replace("item=\"Trade\"", "item=\"Wholesale\"");
    // The edited text is passed as UTF-8 without an order mark, so the reader has to take that
    // form besides UTF-16.
    const CubeMap older = ReadMapXml(*cube, text.toUtf8());
    EXPECT_EQ(older.rows, map.rows);
    // The unknown field drops out of the columns, whereas the filter with the unknown item stays
    // and falls back to kAll, which filters nothing.
    EXPECT_TRUE(older.columns.empty());
    EXPECT_EQ(older.filters, (std::map<int, int>{{1, Cube::kAll}}));

    // Nothing at all, XML that breaks off and a different root element must raise, unlike the
    // missing names above.
    for (const QByteArray& bad : {QByteArray(), QByteArray("<PivotMap.><Rows>"), QByteArray("<Other/>")})
        EXPECT_THROW(ReadMapXml(*cube, bad), Exception) << bad.toStdString();
}

TEST_F(CubeFiles, TheSettingsAreThirtyKeysAndAMissingKeyTakesItsDefault)
{
    GridSettings settings;
    settings[GridSetting::ColumnTotals] = kTotalsAtStart;
    settings[GridSetting::RowHeaderStyle] = kStyleXP;
    settings[GridSetting::ShowZero] = 7;  // a switch is written as "1"
    settings[GridSetting::RowSubtotals] = 1;
    const QByteArray ini = WriteGridSettings(settings);
    // The carriage returns are removed because the golden has plain line feeds.
    EXPECT_EQ(QString::fromLatin1(ini).remove(u'\r'), golden("cube_view_settings.golden"));

    GridSettings current;
    current[GridSetting::BackgroundStyle] = kStyleXP;
    const GridSettings read = ReadGridSettings(ini, current);
    EXPECT_EQ(read[GridSetting::ShowZero], 1);
    // Reading gives 1 where 7 was set, so the settings do not compare equal until this one is
    // adjusted. Equality also shows that a key in the text wins over the current style.
    GridSettings expected = settings;
    expected[GridSetting::ShowZero] = 1;
    EXPECT_EQ(read, expected);

    // Only two keys given: totals disabled, styles 0, but background and dimension cells
    // keep the table's current styles.
    const GridSettings sparse = ReadGridSettings(
        "[SETTINGS]\r\nPivotGrid1.Settings.Specific.Lines=1\r\nPivotGrid1.Settings.RowHeader.Style=x\r\n", current);
    // Goes through every setting, so one with a wrong default is named in the failure.
    // RowHeader.Style is given as x, which is no number, and is expected as 0 like a missing
    // style.
    for (int s = 0; s < kGridSettingCount; ++s) {
        const auto setting = GridSetting(s);
        const int wanted = setting == GridSetting::Lines             ? 1
                           : setting == GridSetting::BackgroundStyle ? kStyleXP
                           : setting == GridSetting::DimensionStyle  ? current[GridSetting::DimensionStyle]
                                                                     : 0;
        EXPECT_EQ(sparse[setting], wanted) << GridSettingKey(setting).toStdString();
    }
}

TEST(CubeScript, ADesignGeneratesTheScriptWithItsExactIndents)
{
    CubeDesign design;
    // The quotes have to be escaped inside the script, and the measure title below contains a
    // semicolon, the character that separates options.
    design.title = QStringLiteral("Sales \"by\" country");
    design.sql = {QStringLiteral("SELECT C.NAME AS COUNTRY, O.ODATE, O.TOTAL"),
                  QStringLiteral("FROM ORDERS O, CUSTOMER C")};
    design.dimensions = {{"COUNTRY", "Country", "row", ""}, {"ODATE", "Month", "column", "months"}};
    design.measures = {{"TOTAL", "Sum; of sales", "summa", "#,0.00"}};
    // Joined with line feeds and closed with one more, to match a text file that ends its last
    // line.
    EXPECT_EQ(CubeScriptLines(design).join(u'\n') + u'\n', golden("cube_script.golden"));

    // Without dimensions or measures the facts are still fed and the cube still built.
    const QStringList bare = CubeScriptLines({QStringLiteral("Bare"), {QStringLiteral("SELECT 1 AS ONE")}, {}, {}});
    EXPECT_TRUE(bare.contains(QStringLiteral("     call PivotCube_SetFactsData ( f, q )")));
    // Feeding the facts is the single PivotCube_Set call left; nothing is set for dimensions or
    // measures that are not there.
    EXPECT_EQ(bare.filter(QStringLiteral("PivotCube_Set")).size(), 1);
    // Activation is the last call, followed by the closing line alone.
    EXPECT_EQ(bare.at(bare.size() - 2), QStringLiteral("     call PivotCube_Activate (f)"));
}

TEST(CubeScript, DesignerParametersBecomeMarksWhoseValuesTheScriptBinds)
{
    // Covers a name used twice, an at sign inside a quoted text, a name starting with an
    // underscore, an at sign with no name and one followed by a digit. The last two are no
    // parameters and stay as written.
    const QString sql = QStringLiteral("SELECT * FROM T WHERE A > @MIN AND B = 'mail@example' AND C < @MIN "
                                       "AND D = @_x1 AND E = @ AND F = @9");
    // A repeated parameter is listed once, at its first place, while SqlWithMarks below replaces
    // both uses.
    EXPECT_EQ(SqlParameters(sql), (QStringList{"MIN", "_x1"}));
    EXPECT_EQ(SqlWithMarks(sql), "SELECT * FROM T WHERE A > :MIN AND B = 'mail@example' AND C < :MIN "
                                 "AND D = :_x1 AND E = @ AND F = @9");

    QueryDesign design;
    design.finalSql = QStringLiteral("SELECT NAME FROM CUSTOMER WHERE NAME = @WHO");
    // The value has a quote followed by what looks like a call. Doubling the quote keeps the whole
    // of it inside the literal.
    design.parameterValues = {{"WHO", "O'Hara\" call Halt()"}};
    const QStringList lines = CubeScriptLines(CubeDesignOf(design));
    EXPECT_TRUE(lines.contains("           SELECT NAME FROM CUSTOMER WHERE NAME = :WHO"));
    // After the query is found, before it runs; the value a literal of its own.
    const qsizetype bind = lines.indexOf(R"x(     call TSetParam(q, "WHO", "O'Hara"" call Halt()"))x");
    // Must be greater than 0 and not merely found, because the line before it is read next.
    ASSERT_GT(bind, 0);
    EXPECT_EQ(lines.at(bind - 1), "     q = QueryByName()");
    EXPECT_EQ(lines.at(bind + 1), "     call SetFetchRowCount(q,10000000)");
}

TEST(CubeScript, TextMeasuresAreReadAsNumbersInTheAccessDialectOnly)
{
    // F0 to F100 are 101 items, one more than the search goes through: F100 is the last, and the
    // case below expects the list back unchanged.
    QStringList many;
    for (int i = 0; i < 101; ++i)
        many << QStringLiteral("F%1").arg(i);
    struct Case {
        QString select;
        QStringList fields;
        QString dialect, expected;
    } cases[] = {
        {"CODE, AMOUNT, REGION", {"AMOUNT"}, "MSACCESS", "CODE, IIF(AMOUNT IS NULL, 0, VAL(AMOUNT)) AS AMOUNT, REGION"},
        {"CODE, AMOUNT, REGION", {"AMOUNT"}, "MSSQLSERVER", "CODE, AMOUNT, REGION"},
        {"CODE, AMOUNT, REGION", {"AMOUNT"}, "ORACLE", "CODE, AMOUNT, REGION"},
        // The first item holding the name is taken, even a longer name before the field.
        {"AMOUNT_TEXT, AMOUNT",
         {"AMOUNT"},
         "MSACCESS",
         "IIF(AMOUNT_TEXT IS NULL, 0, VAL(AMOUNT_TEXT)) AS AMOUNT, AMOUNT"},
        // The items end at the first empty one; a field beyond it is not found.
        {"CODE, , AMOUNT", {"AMOUNT"}, "MSACCESS", "CODE, , AMOUNT"},
        // A named item is read by its expression.
        {"CODE, CAST(TOTAL AS TEXT) as TOTAL_TEXT",
         {"TOTAL_TEXT"},
         "MSACCESS",
         "CODE, IIF(CAST(TOTAL AS TEXT) IS NULL, 0, VAL(CAST(TOTAL AS TEXT))) AS TOTAL_TEXT"},
        {many.join(", "), {"F100"}, "MSACCESS", many.join(", ")},
        {"CODE, AMOUNT", {}, "MSACCESS", "CODE, AMOUNT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumericTextMeasures(c.select, c.fields, c.dialect), c.expected)
            << c.select.left(40).toStdString() << " / " << c.dialect.toStdString();
}

TEST(CubeScript, APublishedViewOpensItsReportInViewMode)
{
    // In the second title the quotes are doubled and the line break becomes a space, so the
    // command stays one statement with one literal.
    const struct {
        const char *file, *title, *command;
    } cases[] = {
        {"SALES.MI", "By month", R"(call OpenMISReport("SALES.MI","VIEW_MODE","By month"))"},
        // A quote cannot end the literal, a line break cannot start a statement.
        {"SALES.MI", "Q1 \"best\"\ncall Halt()",
         R"x(call OpenMISReport("SALES.MI","VIEW_MODE","Q1 ""best"" call Halt()"))x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenCubeViewCommand(QString::fromUtf8(c.file), QString::fromUtf8(c.title)).toStdString(), c.command);
    // Without a view title the command has neither the mode nor the title, just the file.
    EXPECT_EQ(OpenCubeReportCommand("SALES.MI"), R"(call OpenMISReport("SALES.MI"))");
    EXPECT_EQ(CubeViewDescription("Sales cube", "By month"), "Sales cube : By month");
}

TEST_F(CubeFiles, AFilteredItemNarrowsEveryCell)
{
    // Countries on rows, no columns, and the sum as the measure.
    CubeMap map{{0}, {}, {0}};
    // Retail leaves out the 20 that Greece has under Trade, so Greece shows 10, Italy 40 and the
    // total 50 instead of 70.
    map.filters = {{1, cube->ItemIndex(1, "Retail")}};
    EXPECT_EQ(LayOut(*cube, map).text().toStdString(), " | Sum\n"
                                                       "Greece | 10.00\n"
                                                       "Italy <&> Co | 40.00\n"
                                                       "Total | 50.00");
}

TEST_F(CubeFiles, ThePictureIsAPdfOfTheTableAndAFolderThatIsNotThereRaises)
{
    const CubeGrid grid = LayOut(*cube, {{0}, {2}, {}});
    ExportCubePdf(grid, path("sales.pdf"), QStringLiteral("Sales"));
    QFile pdf(path("sales.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Looks at the signature alone; the drawing itself is not compared.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_THROW(ExportCubePdf(grid, path("no/such/folder/sales.pdf"), QStringLiteral("Sales")), Exception);
}

TEST_F(CubeFiles, AQueryDesignReadsBackWholeAndItsScriptComesFromItsFinalSql)
{
    QueryDesign design;
    design.title = QStringLiteral("Πωλήσεις ανά χώρα");
    // The designed and the final SQL differ, so a mix-up of the two on reading would show.
    design.designedSql = QStringLiteral("SELECT [Customers].[Name] FROM [Customers]");
    // The carriage return and line feed must disappear when CubeDesignOf splits this into the
    // script's two lines.
    design.finalSql = QStringLiteral("SELECT C.NAME, O.TOTAL\r\nFROM ORDERS O, CUSTOMER C");
    design.graph = true;
    design.fullSchema = true;
    design.dimensions = {{"NAME", "Customer", "row", ""}, {"ODATE", "Month", "column", "months"}};
    design.measures = {{"TOTAL", "Sum", "summa", "#,0.00"}};
    design.layout = QStringLiteral("<layout/>");
    design.browseName = QStringLiteral("B.FM");
    design.reportName = QString(300, u'R');  // a short text keeps 255 characters
    design.cubeName = QStringLiteral("SALES2.MI");
    design.reportPublished = true;
    WriteQueryDesign(path("SALES.QD"), design);

    QueryDesign read;
    // Set to the opposite of what is expected afterwards, so the true checked below must come from
    // the read.
    read.report = false;
    ReadQueryDesign(path("SALES.QD"), read);
    EXPECT_EQ(read.title, design.title);
    EXPECT_EQ(read.designedSql, design.designedSql);
    EXPECT_EQ(read.finalSql, design.finalSql);
    EXPECT_TRUE(read.graph && read.report && read.fullSchema && !read.sqlMode);
    ASSERT_EQ(read.dimensions.size(), 2u);
    // The second dimension is checked and not the first, because its wrap has a text while that of
    // the first is empty.
    EXPECT_EQ(read.dimensions[1].wrapTo, "months");
    EXPECT_EQ(read.dimensions[1].type, "column");
    ASSERT_EQ(read.measures.size(), 1u);
    EXPECT_EQ(read.measures[0].calcType, "summa");
    EXPECT_EQ(read.measures[0].format, "#,0.00");
    EXPECT_EQ(read.layout, "<layout/>");
    EXPECT_EQ(read.reportName, QString(255, u'R'));
    EXPECT_EQ(read.cubeName, "SALES2.MI");
    EXPECT_TRUE(read.reportPublished && !read.browsePublished && !read.cubePublished);
    EXPECT_EQ(CubeDesignOf(read).sql, (QStringList{"SELECT C.NAME, O.TOTAL", "FROM ORDERS O, CUSTOMER C"}));

    // In SQL mode the hand-written SQL is the final one and the designed SQL is not kept.
    design.sqlMode = true;
    // The design still holds its designed SQL here, so its absence after reading is due to the
    // mode and not to an empty input.
    WriteQueryDesign(path("HAND.QD"), design);
    QueryDesign hand;
    ReadQueryDesign(path("HAND.QD"), hand);
    EXPECT_TRUE(hand.sqlMode);
    EXPECT_TRUE(hand.designedSql.isEmpty());
    EXPECT_EQ(hand.finalSql, design.finalSql);

    // A file whose dimensions outnumber its count: what came before stays, then it stops.
    TRes more;
    more.WriteVersionByte(1);
    more.WriteKindWord(kScriptHolderKind);
    more.WriteString(1, QStringLiteral("More"));
    // Record 10 announces one dimension, and the loop below then writes two, each as four records
    // with tags 11 to 14.
    more.WriteInt(10, 1);
    for (const char* field : {"A", "B"})
        for (quint16 tag = 11; tag <= 14; ++tag)
            more.WriteString(tag, QString::fromLatin1(field));
    more.WriteEndTag();
    more.SaveToFile(path("MORE.QD"));
    QueryDesign partial;
    // The design is filled while reading, so after the exception it holds the title and the one
    // announced dimension; callers must not take it for unchanged.
    EXPECT_THROW(ReadQueryDesign(path("MORE.QD"), partial), Exception);
    EXPECT_EQ(partial.title, "More");
    // Stops here if the count differs, since the next line reads the first element.
    ASSERT_EQ(partial.dimensions.size(), 1u);
    EXPECT_EQ(partial.dimensions[0].field, "A");

    EXPECT_THROW(ReadQueryDesign(path("NONE.QD"), partial), Exception);
}

}  // namespace
}  // namespace zentra::cube
