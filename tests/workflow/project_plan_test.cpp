// Project plans: the path reader's rules and limits as a table of small documents, and the
// import of a step's plan into OV_ACTION on a SQLite file — codes from the step's prefix
// and the outline number, dates rewritten from the plan's, a second import updating what
// the first made, a renamed task added, and a broken plan or one over the task limit
// leaving nothing of any plan.

#include "tests/agents/workflow_world.h"

#include "workflow/project_plan_import.h"
#include "workflow/project_plan_xml.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// A task of a plan as Microsoft Project writes it.
QString task(const QString& name, const QString& outline, int level = 1,
             const QString& start = QStringLiteral("2026-12-01T08:00:00"),
             const QString& finish = QStringLiteral("2026-12-15T17:00:00"))
{
    return QStringLiteral(
               "    <Task>\n      <UID>%1</UID>\n      <Name>%2</Name>\n      <OutlineNumber>%1</OutlineNumber>\n"
               "      <OutlineLevel>%3</OutlineLevel>\n      <Start>%4</Start>\n      <Finish>%5</Finish>\n"
               "    </Task>\n")
        .arg(outline, name)
        .arg(level)
        .arg(start, finish);
}

// The root carries its namespace, as every saved plan's does.
QString plan(const QString& tasks)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<Project xmlns=\"http://schemas.microsoft.com/project\">\n  <Name>Relaunch</Name>\n"
                          "  <Tasks>\n%1  </Tasks>\n</Project>\n")
        .arg(tasks);
}

TEST(ProjectPlanXml, PathRulesAndLimits)
{
    struct Case {
        const char* what;
        QString text, path, name;
        QStringList values;  // the value of `name` for each element until the end flag
    };
    const QString deep = QStringLiteral("a/").repeated(1200) + QStringLiteral("b");
    const Case cases[] = {
        {"elements in order", "<R><L><I><v>1</v></I><I><v>2</v></I></L></R>", "R/L/I", "v", {"1", "2"}},
        {"namespaced root found by position", "<R xmlns=\"x\"><L><I><v>1</v></I></L></R>", "R/L/I", "v", {"1"}},
        {"entities stay as written", "<R><I><v>a &amp; b</v></I></R>", "R/I", "v", {"a &amp; b"}},
        {"an empty tag reads empty", "<R><I><v/></I><I><v>2</v></I></R>", "R/I", "v", {"", "2"}},
        {"a missing child reads empty", "<R><I><w>1</w></I></R>", "R/I", "v", {""}},
        // Its part starts as far in as the tag is long, so the first value there is read.
        {"an element with attributes is missed",
         "<R><X><v>0</v></X><L a=\"1\"><I><v>1</v></I></L></R>",
         "R/L/I",
         "v",
         {"0"}},
        {"text after the last element is one more element, without values",
         "<R><I><v>1</v></I>\n</R>",
         "R/I",
         "v",
         {"1", ""}},
        {"the path stops at an empty component", "<R><I><v>1</v></I></R>", "R/I//X", "v", {"1"}},
        {"a tag is matched by its whole name",
         "<R><I><vv>0</vv><v>1</v></I><I>< v>0<v>2</v></I></R>",
         "R/I",
         "v",
         {"1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TZXmlDocument document;
        document.SetText(c.text);
        document.SelectPath(c.path);
        QStringList values;
        for (int i = 0; i < 10; ++i) {
            const QString value = document.GetValue(c.name);
            if (document.EndFlag())
                break;
            values << value;
            document.Next();
        }
        EXPECT_EQ(values, c.values);
    }
    TZXmlDocument limited;
    limited.SetText(QStringLiteral("<a></a>"));
    limited.SelectPath(deep);
    EXPECT_EQ(limited.Depth(), TZXmlDocument::kMaxPathComponents);
}

// A plan file's bytes as the reader holds them: lines joined by single line breaks, and
// characters outside the Windows Greek code page as "?".
TEST(ProjectPlanXml, AFileIsReadAsItsLinesInTheCodePage)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"line ends of any kind", "a\r\nb\r\r\n\nc\n", QStringLiteral("a\nb\n\nc")},
        {"no line break at the end", "a\nb", QStringLiteral("a\nb")},
        {"an empty file", "", QString()},
        {"Greek kept", "\xce\x91\xce\xb2\n", QString::fromUtf8("\xce\x91\xce\xb2")},
        {"outside the code page", "\xe2\x98\x83 \xf0\x9f\x98\x80\r\nx", QStringLiteral("? ?\nx")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("plan.xml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        TZXmlDocument document;
        document.LoadFromFile(path);
        EXPECT_EQ(document.CurrentPart(), c.text);
    }
}

TEST(ProjectPlanXml, TheDateRewriteTakesItsCharactersByPosition)
{
    EXPECT_EQ(ProjectPlanDay("2026-12-15T08:00:00"), "15/12/2026");
    EXPECT_EQ(ProjectPlanDay("2026-01-05"), "05/01/2026");
    EXPECT_EQ(ProjectPlanDay(""), "//");
}

class ProjectPlanImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<test::WorkflowWorld>(dir.path(), true);
    }

    QString writePlan(const QString& file, const QString& text)
    {
        const QString path = dir.filePath(file);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        return path;
    }

    void step(int key, const QString& file, int action, const QString& code)
    {
        world->execute("INSERT INTO OV_STEP (OV_STEP, MSPROJECT, MSXMLPATH, OV_ACTION, ACODE) VALUES (:K, '1', :F, :A, "
                       ":C)",
                       {QString::number(key), file, QString::number(action), code});
    }

    QString actions()
    {
        QStringList rows;
        for (const ServiceRow& row :
             QueryRows(world->session, "SELECT PARENT_ACTION, ATITLE, ALEVEL, ACODE, ASTARTDATE, ADUEDATE FROM "
                                       "OV_ACTION ORDER BY OV_ACTION"))
            rows << QStringList{row["PARENT_ACTION"],       row["ATITLE"],           row["ALEVEL"], row["ACODE"],
                                row["ASTARTDATE"].left(10), row["ADUEDATE"].left(10)}
                        .join(u'|');
        return rows.join(u'\n');
    }

    QTemporaryDir dir;
    std::unique_ptr<test::WorkflowWorld> world;
};

TEST_F(ProjectPlanImportTest, TasksBecomeActionsAndASecondImportUpdatesThem)
{
    step(1,
         writePlan("relaunch.xml", plan(task("Relaunch", "1") + task("Design", "1.1", 2)
                                        + "    <Task>\n      <UID>9</UID>\n    </Task>\n"  // no name: skipped
                                        + task("Build", "1.2", 2, "2026-12-16T08:00:00", "2026-12-31T17:00:00"))),
         500, "WEB");
    step(2, writePlan("empty_code.xml", plan(task("Survey", "1"))), 600, "");
    const ProjectPlanImport first = LoadMSProjects(*world->session);
    EXPECT_EQ(first.added, 4);
    EXPECT_EQ(first.updated, 0);
    const QString imported = actions();
    EXPECT_EQ(imported.count(u'\n'), 3) << imported.toStdString();
    EXPECT_TRUE(imported.contains("500|Design|2|WEB-1.1|")) << imported.toStdString();
    EXPECT_TRUE(imported.contains("600|Survey|1|-1|")) << imported.toStdString();
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_ACTION WHERE ATITLE = 'Build' AND ASTARTDATE < ADUEDATE"), "1");

    // The plan changed: Design moved in the outline, Build was renamed.
    writePlan("relaunch.xml",
              plan(task("Relaunch", "1") + task("Design", "1.3", 3) + task("Build the site", "1.2", 2)));
    const ProjectPlanImport second = LoadMSProjects(*world->session);
    EXPECT_EQ(second.added, 1);
    EXPECT_EQ(second.updated, 3);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_ACTION"), "5");
    EXPECT_EQ(world->value("SELECT ACODE || ALEVEL FROM OV_ACTION WHERE ATITLE = 'Design'"), "WEB-1.33");
}

// A title met again under the same parent is the same action, whatever its case, whether
// an earlier import or this one made it; another parent's action of that title is not.
TEST_F(ProjectPlanImportTest, ARepeatedTitleUpdatesTheActionOfItsParent)
{
    world->execute("INSERT INTO OV_ACTION (PARENT_ACTION, ATITLE, ALEVEL, ACODE) VALUES (900, 'Review', 1, 'X-1')");
    world->execute("INSERT INTO OV_ACTION (PARENT_ACTION, ATITLE, ALEVEL, ACODE) VALUES (500, 'launch', 1, 'WEB-9')");
    step(1, writePlan("repeat.xml", plan(task("Review", "1") + task("Launch", "2") + task("REVIEW", "3", 2))), 500,
         "WEB");
    const ProjectPlanImport result = LoadMSProjects(*world->session);
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.updated, 2);
    const QStringList rows = actions().split(u'\n');
    ASSERT_EQ(rows.size(), 3) << rows.join(u'\n').toStdString();
    const char* starts[] = {"900|Review|1|X-1|", "500|launch|1|WEB-2|", "500|Review|2|WEB-3|"};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rows[i].startsWith(starts[i])) << rows[i].toStdString();
}

TEST_F(ProjectPlanImportTest, AFaultInAnyPlanKeepsNothing)
{
    QString many;
    for (int i = 1; i <= kMaxPlanTasks + 1; ++i)
        many += task(QStringLiteral("T%1").arg(i), QString::number(i));
    struct Case {
        const char* what;
        QString file;  // the second step's plan; empty: a file that is not there
        QString message;
    };
    const Case cases[] = {
        {"an unreadable plan", {}, "cannot be read"},
        {"a date that is no date", plan(task("Late", "1", 1, "2026-13-45T08:00:00")), "is not a date"},
        {"more tasks than the limit", plan(many), "holds more than 10000 tasks"},
    };
    int key = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->execute("DELETE FROM OV_STEP");
        step(key++, writePlan("good.xml", plan(task("Kept", "1"))), 700, "A");
        step(key++, c.file.isEmpty() ? dir.filePath("missing.xml") : writePlan("bad.xml", c.file), 701, "B");
        try {
            LoadMSProjects(*world->session);
            ADD_FAILURE() << "the import went through";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.message)) << e.what();
        }
        EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_ACTION"), "0");
    }
}

TEST(ProjectPlanScheduler, TheDateGoesIntoTheLineOnlyAsADate)
{
    EXPECT_EQ(SchedulerStartCommand("15/12/2026"), "call agent_startscheduler(\"OV_SCHEDULER\",\"15/12/2026\")");
    EXPECT_EQ(SchedulerStartCommand("1\") call Halt() (\""), "");
    EXPECT_EQ(SchedulerStartCommand(""), "");
}

}  // namespace
}  // namespace zentra
