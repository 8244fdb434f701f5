// The demo's job list ("My jobs", a browse of a query over steps and their processes):
// after a click on a row, the script's CursorRecordID() is that row's step, and after a
// click on another row, that one's — as a script the list runs reads it.

#include "agents/agent_lookup.h"
#include "agents/source_procedure.h"
#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "script/procedure.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_run.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

QString cursorRecordId(TDAppl& appl)
{
    const auto run = RunSourceProcedure(QStringLiteral("proc Ask()\nk = CursorRecordID()\nt = CursorTableName()\nend"),
                                        *appl.MainContext, nullptr, {});
    return ProcedureValue(*run, QStringLiteral("t")) + u':' + ProcedureValue(*run, QStringLiteral("k"));
}

TEST(JobList, CursorRecordIdIsTheStepOfTheRowClicked)
{
    RunDemo("Job-List-Pw-44", [](TDAppl& appl, DemoRun& run) {
        {
            db::Connection connection;
            connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + run.database);
            connection.open();
            connection.execute("INSERT INTO OV_PROCESS (OV_PROCESS, USER_OWNER, AGENT_NAME, FINISHED) VALUES (71, "
                               "'admin', 'FLOW', 0)");
            connection.execute("UPDATE OV_STEP SET OV_PROCESS = 71, STEP_CODE = 'Job ' || OV_STEP WHERE OV_STEP IN "
                               "(902, 903)");
        }
        ASSERT_TRUE(ClickMainWindowItem(appl, QStringLiteral("My jobs")));
        TDForm* form = appl.Services.FindFormByResName("OV_MYJOBS_B.FM");
        ASSERT_NE(form, nullptr) << run.person->shown.join('\n').toStdString();
        TDList* list = FirstDataList(*form);
        ASSERT_TRUE(list && list->Grid());
        TListGrid& grid = *list->Grid();
        for (const int row : {1, 0, 1}) {
            const TRect cell = grid.CellRect(1, list->TopDataRow() + row);
            ASSERT_FALSE(cell.IsEmpty()) << row;
            ASSERT_NO_FATAL_FAILURE(clickTabOf(&grid));
            ASSERT_NO_FATAL_FAILURE(clickAt(&grid, QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2)));
            EXPECT_EQ(cursorRecordId(appl).toStdString(), row == 0 ? "OV_STEP:902" : "OV_STEP:903") << "row " << row;
        }
    });
}

}  // namespace
}  // namespace zentra
