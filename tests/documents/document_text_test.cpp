// The texts the store builds: descriptions from a field list and the stored open command.

#include "documents/document_text.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

TEST(DocumentText, AFieldListJoinsValuesWithBlanksAndCommas)
{
    const QStringList names{"CODE", "NAME", "CITY"};
    const QStringList values{"A1", "Shop", "Rome"};
    const struct {
        const char* list;
        const char* text;
    } cases[] = {
        {"CODE,_SP,NAME,_COM,CITY", "A1 Shop,Rome"},
        {"_SP,CODE", "A1"},                 // a token that opens the list adds nothing
        {"CODE,_SP,_SP,NAME", "A1 Shop"},   // nor one that follows another
        {"CODE,,NAME", "A1"},               // the list ends at its first empty item
        {"code,OTHER,_COM,CITY", ",Rome"},  // names are exact; unknown items add nothing
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildTextFromFieldList(c.list, names, values), QString(c.text)) << c.list;
}

TEST(DocumentText, AnOpenCommandTakesDigitKeysAndNamesThatCannotCloseItsStrings)
{
    const QString command = RecordOpenCommand("ORDERS.FM", "e_orders", "17", "ORDERS");
    EXPECT_EQ(command, "call OpenFormTop(#ptEdit#,#ORDERS.FM#,#WORK.e_orders#,1,#17=ORDERS#)");
    EXPECT_ANY_THROW(RecordOpenCommand("ORDERS.FM", "e_orders", "17)", "ORDERS"));
    EXPECT_ANY_THROW(RecordOpenCommand("ORDERS.FM", "e_orders", "-1", "ORDERS"));
    EXPECT_ANY_THROW(RecordOpenCommand("A#,#B", "e_orders", "17", "ORDERS"));
    EXPECT_ANY_THROW(RecordOpenCommand("ORDERS.FM", "e_orders", "17", "K\"); Evil(\""));
}

}  // namespace
}  // namespace zentra::test
