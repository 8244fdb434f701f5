// Production forms: a saved form's budgeted costs (labour from its first job type,
// material per input at the goods' rate through the unit relation), and the chain of forms
// a processed component's stages generate, made anew on every save without doubling.

#include "tests/erp/record_trigger_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Rows are seeded with fixed keys, so the tests can write expected texts such as "5|7|250"
// outright.
class ProductionFormsTest : public RecordTriggerFixture {
protected:
    void SetUp() override
    {
        RecordTriggerFixture::SetUp();
        // A fatal failure or skip in the base set-up only returns from that function, so it is
        // checked here before anything touches the database.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Units 1 "H" (hours), 2 "KG", 3 "T"; goods 1 steel (1 T = 1000 KG), 2 the shaft.
        exec(QStringLiteral("INSERT INTO OV_UNITMEAS (OV_UNITMEAS, CODE) VALUES (1, 'H'), (2, 'KG'), (3, 'T')"));
        exec(QStringLiteral("INSERT INTO OV_PARAM (PCODE, PVAL) VALUES ('OV_UINTOFMEASSUREHOUR', 'H')"));
        // The plain INSERT runs no table events, so the parameter's own event is run here to have
        // the new value read before any labour is costed.
        updateRecords(QStringLiteral("OV_PARAM"), QStringLiteral("SELECT OV_PARAM FROM OV_PARAM"));
        exec(
            QStringLiteral("INSERT INTO OV_GOOD (OV_GOOD, TITLE, CODE) VALUES (1, 'Steel', 'ST'), (2, 'Shaft', 'SH')"));
        // RELAT counts how much of each unit makes the same amount of steel: 250 KG / 1000 * 1 =
        // 0.25 T.
        exec(QStringLiteral(
            "INSERT INTO OV_GOOD_UNITMEAS (OV_GOOD, OV_UNITMEAS, RELAT) VALUES (1, 2, 1000), (1, 3, 1)"));
        // Resources: job type 4 at 30 an hour, steel at 500 a tonne.
        exec(QStringLiteral("INSERT INTO OV_RESOURCE (OV_RESOURCE, RECID, RTYPE) VALUES (1, '4', 'OV_JOB_TYPE'), "
                            "(2, '1', 'OV_GOOD')"));
        // Each rate holds per its own unit: 30 per unit 1 (an hour), 500 per unit 3 (a tonne).
        exec(QStringLiteral("INSERT INTO OV_RESOURCE_COST (OV_RESOURCE_COST, OV_RESOURCE, RCOST0, OV_CURRENCY, "
                            "OV_UNITMEAS, IS_VALID) VALUES (11, 1, 30, 1, 1, '1'), (12, 2, 500, 1, 3, '1')"));
        exec(QStringLiteral("INSERT INTO OV_WORK_TYPE (OV_WORK_TYPE, OV_WORK_TYPE_D) VALUES (1, 'Cut'), (2, 'Turn'), "
                            "(3, 'Polish')"));
    }
    // Cost lines in key order, columns joined by "|"; a labour line has no input row, so its
    // second column is empty.
    QStringList costs()
    {
        return rows(QStringLiteral("SELECT OV_PROD_FORM, OV_PROD_FORM_GOOD, CQUANT, CPRICE, CVALUE, COMM FROM OV_COST "
                                   "ORDER BY OV_COST"));
    }
};

TEST_F(ProductionFormsTest, AFormsCostsAreItsFirstJobTypesLabourAndItsMaterialsRebuiltOnEverySave)
{
    const FormSaveReply form =
        saveForm(QStringLiteral("OV_PROD_FORM"), 2, QString(), {"DESCR", "OV_GOOD", "PQUANT"}, {"Shaft", "2", "10"});
    EXPECT_FALSE(form.ok) << "a form without a job type";
    EXPECT_TRUE(form.error.contains(QStringLiteral("Define Job Type in BOM!"))) << form.error.toStdString();

    // Written by SQL because a form save is refused until a job type exists, and the job type row
    // needs the form's key first.
    exec(QStringLiteral("INSERT INTO OV_PROD_FORM (OV_PROD_FORM, DESCR, OV_GOOD, PQUANT) VALUES (5, 'Shaft', 2, 10)"));
    // Labour is 3 * 30 = 90; costing the second row too would add 9 * 30 = 270.
    exec(QStringLiteral("INSERT INTO OV_PRODFORM_JOB_TYPE (OV_PROD_FORM, ASSOC_COUNT, OV_JOB_TYPE) VALUES (5, 3, 4), "
                        "(5, 9, 4)"));  // only the first is costed
    exec(QStringLiteral("INSERT INTO OV_PROD_FORM_GOOD (OV_PROD_FORM_GOOD, OV_PROD_FORM, OV_GOOD, SPC, OV_UNITMEAS) "
                        "VALUES (7, 5, 1, 250, 2)"));
    // The second pass would show four lines if a save added costs without removing the earlier
    // ones.
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(saveForm(QStringLiteral("OV_PROD_FORM"), 1, QStringLiteral("5"), {"DESCR"}, {"Shaft"}).ok);
        // 250 KG of steel is 0.25 T at 500.
        EXPECT_EQ(costs(), (QStringList{"5||3|30|90|Labor", "5|7|250|500|125|Material"})) << save;
    }
    // Deleting the form takes its cost lines with it.
    ASSERT_TRUE(saveForm(QStringLiteral("OV_PROD_FORM"), 3, QStringLiteral("5"), {"DESCR"}, {"Shaft"}).ok);
    EXPECT_EQ(costs(), QStringList{});
}

TEST_F(ProductionFormsTest, StagesGenerateTheirChainOfFormsOnceHoweverOftenTheyAreSaved)
{
    exec(QStringLiteral("INSERT INTO OV_PROD_FORM (OV_PROD_FORM, DESCR, OV_GOOD) VALUES (5, 'Shaft', 2)"));
    // The component is the shaft itself, made from raw material 1, the steel.
    exec(QStringLiteral("INSERT INTO OV_PROD_FORM_GOOD (OV_PROD_FORM_GOOD, OV_PROD_FORM, OV_GOOD, RAW_MAT) VALUES "
                        "(7, 5, 2, 1)"));
    // One stage per work type, so three forms are expected.
    for (int work = 1; work <= 3; ++work)
        exec(
            QStringLiteral("INSERT INTO OV_PROD_FORM_GOOD_DT (OV_PROD_FORM_GOOD, OV_WORK_TYPE, PROD_PERS, PROD_JT, "
                           "SETUP_JT, SETUP_PERS, SETUP_MIN, PR_QUANT, PR_UNIT, PROD_QU, RM_QUANT, RM_UNIT) VALUES (7, "
                           "%1, 2, 4, 4, 1, 30, 1, 2, 2, 1, 2)")
                .arg(work));
    // Each generated form with its input and output goods, leaving out form 5. The join gives a
    // line per input, so three lines also mean one input each.
    const auto chain = [&] {
        return rows(QStringLiteral("SELECT F.DESCR, I.OV_GOOD, F.OV_GOOD FROM OV_PROD_FORM F INNER JOIN "
                                   "OV_PROD_FORM_GOOD I ON I.OV_PROD_FORM = F.OV_PROD_FORM WHERE F.OV_PROD_FORM <> 5 "
                                   "ORDER BY F.OV_PROD_FORM"));
    };
    QStringList first;
    for (int save = 0; save < 2; ++save) {
        // The chain hangs on the component row, so the event is run for row 7 and not for form 5.
        updateRecords(QStringLiteral("OV_PROD_FORM_GOOD"),
                      QStringLiteral("SELECT OV_PROD_FORM_GOOD FROM "
                                     "OV_PROD_FORM_GOOD WHERE OV_PROD_FORM_GOOD = 7"));
        const QStringList forms = chain();
        // Fatal, since the lines below index three entries.
        ASSERT_EQ(forms.size(), 3) << save;
        // Raw steel → first intermediate → second intermediate → the shaft.
        const QString a = forms[0].section(u'|', 2, 2), b = forms[1].section(u'|', 2, 2);
        // The first form's title joins the raw material, the work type and the lowest stage key.
        EXPECT_EQ(forms[0],
                  "Steel Cut " + value("SELECT MIN(OV_PROD_FORM_GOOD_DT) FROM OV_PROD_FORM_GOOD_DT") + "|1|" + a);
        EXPECT_EQ(forms[1].section(u'|', 1, 2), a + "|" + b);
        EXPECT_EQ(forms[2].section(u'|', 1, 2), b + "|2");
        // Two seeded goods plus one between each pair of neighbouring stages: 2 + 2 = 4, also
        // after the second save.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_GOOD")), "4") << "two intermediates";
        for (const char* table : {"OV_EQUIPMENT_SETUP", "OV_EQUIPSETUP_JOB_TYPE", "OV_PRODFORM_JOB_TYPE"})
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), "3") << table;
        // Each stage's form costed: its labour and its one input.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_COST")), "6");
        // No unit relation was seeded for the shaft; the stages add one, and saving again must not
        // repeat it.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_GOOD_UNITMEAS WHERE OV_GOOD = 2")), "1");
    }
}

}  // namespace
}  // namespace zentra::test
