// The demo quit with its forms still open, as a user leaves them: a browse whose rows are
// the query its own code declared, docked beside a report, goes with the program. Each
// form is undocked as it is freed, which lays its lists out again; the program must end
// without reading a query already freed with its form.

#include "application/appl.h"
#include "controls/dlist.h"
#include "forms/dform.h"
#include "platform/db/dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "tests/support/demo_run.h"
#include "tests/support/screen_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

// The MIS designer's window: the top-level window holding its "Create Browser" button.
QWidget* openDesigner(TDAppl& appl)
{
    TMenuItem* item = menuItem(appl, {"Reports", "MIS designer"});
    if (!item)
        return nullptr;
    item->Click();
    QCoreApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->findChild<QAbstractButton*>(QStringLiteral("createBrowser")))
            return widget;
    return nullptr;
}

void click(QWidget* parent, const char* name)
{
    auto* button = parent->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(button && button->isVisible()) << name;
    screen::Click(button, QPoint(4, button->height() / 2));
}

int formsOnScreen()
{
    int count = 0;
    for (int i = 0; Screen() && i < Screen()->FormCount(); ++i)
        count += dynamic_cast<TDForm*>(Screen()->Forms(i)) ? 1 : 0;
    return count;
}

TEST(DemoQuit, EndsCleanlyWithAGeneratedBrowseAndReportStillOpen)
{
    bool opened = false;
    RunDemo("Quit-Open-Pw", [&](TDAppl& appl, DemoRun& run) {
        QWidget* designer = openDesigner(appl);
        ASSERT_NE(designer, nullptr) << run.person->shown.join('\n').toStdString();
        click(designer, "sqlMode");
        auto* sql = designer->findChild<QPlainTextEdit*>(QStringLiteral("sql"));
        ASSERT_NE(sql, nullptr);
        ASSERT_NO_FATAL_FAILURE(screen::Click(sql));
        ASSERT_NO_FATAL_FAILURE(
            screen::Type(sql, QStringLiteral("SELECT ORDER_NO, TOTAL FROM ORDERS ORDER BY ORDER_NO")));
        click(designer, "run");
        click(designer, "createBrowser");
        click(designer, "createReport");

        TDForm* browse = appl.Services.FindFormByResName(QStringLiteral("_EXECUTEQUERY.FM"));
        TDList* list = browse ? FirstDataList(*browse) : nullptr;
        ASSERT_TRUE(list && list->Rows() && list->Rows()->isActive()) << run.person->shown.join('\n').toStdString();
        EXPECT_GT(list->FilledRows(), 0);
        ASSERT_NE(appl.Services.FindFormByResName(QStringLiteral("_EXECUTEQUERY.RT")), nullptr);
        opened = true;
        // The user quits here: the designer, the browse and the report stay open.
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(formsOnScreen(), 0) << "a form outlived the program";
}

}  // namespace
}  // namespace zentra
