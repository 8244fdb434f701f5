#pragma once
// The session fixture with the tables the table files, dictionary files, numbering and
// offline copies work on, all created in its SQLite database:
//   CUST, ITEM                    as the session fixture makes them;
//   ACT (ACT_ID counter, ACODE)   referenced by HELP.ACT_ID, found across databases by ACODE;
//   HELP (HELP_ID counter, HCODE, ACT_ID, TXT, NOTE memo, DONE date, AUX_NOTE);
//   OV_T_EVENT, OV_T_EVENT_SEIR   event types and their series with AUTONUM;
//   OV_SYS_DOC, OV_ESYS22, OV_ESYS23  a small system dictionary.

#include "tests/storage/session_fixture.h"

namespace zentra::test {

class DatFixture : public SessionFixture {
protected:
    void SetUp() override;

    void sql(const QString& statement);
    // The first row's values joined by "|"; empty without a row.
    QString row(const QString& statement);
    // Every row of a query, values joined by "|", rows in the query's order.
    QStringList rows(const QString& statement);
    QString folder() const { return dir.path() + u'/'; }
};

}  // namespace zentra::test
