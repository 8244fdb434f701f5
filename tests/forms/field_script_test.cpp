// What scripts read of a data-entry field: AutoNum evaluated for a field that already
// shows a number gives that text, and GetEventAutoNum on a form without an event group
// gives nothing.

#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "tests/forms/form_fixture.h"

namespace zentra::test {
namespace {

using namespace Qt::StringLiterals;

class FieldScript : public FormFixture {
protected:
    QString evaluate(const QString& expression, void* control)
    {
        QString result;
        int type = 0;
        engine->EvaluateExpression(nullptr, expression, false, result, ctx, control, type);
        return result;
    }
};

TEST_F(FieldScript, AutoNumGivesTheCallingFieldsOwnTextOrTheNextNumber)
{
    writeForm(u"CUSTOMER_E.FM"_s, customerForm(TTask::ptEdit, {}));
    TDForm* form = runtime->OpenForm(
        {.Arguments = {u"ptEdit"_s, u"CUSTOMER_E.FM;CP=Customer"_s, u"WORK.CUSTOMER"_s, u"1"_s, u"2=CUST_ID"_s},
         .Session = ctx});
    ASSERT_TRUE(form);
    TEdit1* name = form->GroupPanel(0)->Fields().at(0);
    const QString autoNum = u"=AutoNum(\"CUSTOMER\", \"CUST_ID\", 1)"_s;
    EXPECT_EQ(evaluate(autoNum, nullptr), u"4"_s);  // three customers: the next key
    name->ShowText(u"Beta"_s);
    EXPECT_EQ(evaluate(autoNum, name), u"Beta"_s);
    name->ShowText(QString());
    EXPECT_EQ(evaluate(autoNum, name), u"4"_s);
    int unrelated = 0;  // a pointer that names no field is never followed
    EXPECT_EQ(evaluate(autoNum, &unrelated), u"4"_s);
    EXPECT_EQ(evaluate(u"=GetEventAutoNum()"_s, nullptr), u""_s);
    runtime->CloseForm(form, {});
}

}  // namespace
}  // namespace zentra::test
