// A double click on a row of the demo's freshly opened customer list, through the window
// system's path (the widget under the pointer takes the clicks): the record of the row under
// the pointer opens — right after the first page is painted and again after the list was
// used, for a row of the middle of the page and its last row.

#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "platform/ui/application.h"
#include "platform/ui/peer.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace zentra {
namespace {

// The text of the CODE field on the form a double click opened.
QString openedCode(TDAppl& appl, TDForm* list)
{
    for (int i = Screen()->FormCount() - 1; i >= 0; --i) {
        auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i));
        if (!form || form == list || !form->Visible())
            continue;
        for (TEdit1* field : form->DataFields())
            if (field->Source().FieldName == u"CODE" && field->Source().LineNumber < 0)
                return field->EditorText();
    }
    return QStringLiteral("<nothing opened>");
}

void closeOthers(TDAppl& appl, TDForm* list)
{
    for (int i = Screen()->FormCount() - 1; i >= 0; --i)
        if (auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i)); form && form != list && form->Visible())
            appl.Services.RunScript(QStringLiteral("call CloseForm(\"0\")"), *appl.MainContext, form);
    QCoreApplication::processEvents();
}

TEST(DemoListDoubleClick, TheRowUnderThePointerIsTheRecordOpened)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Double-Click-Pw")));
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    auto messages = std::make_shared<test::MessageKeeper>();
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        // Customers › Customer list, fresh: nothing clicked or scrolled in it yet.
        appl.Services.RunScript(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM;CP=Customers\","
                                               "\"WORK.CUSTOMER\")"),
                                *appl.MainContext, nullptr);
        TDForm* list = appl.Services.FindFormByResName("CUSTOMER_B.FM");
        TDList* rows = list ? FirstDataList(*list) : nullptr;
        QWidget* grid = rows && rows->Grid() && rows->Grid()->Peer() ? rows->Grid()->Peer()->Widget() : nullptr;
        if (!grid) {
            ADD_FAILURE() << "the customer list did not open: " << messages->shown.join('\n').toStdString();
            return 0;
        }
        // The main window as on a user's screen.
        auto* window = dynamic_cast<TCustomForm*>(appl.MainForm.get());
        if (!window) {
            ADD_FAILURE() << "no main window";
            return 0;
        }
        window->SetWindowState(wsNormal);
        window->SetBounds(0, 0, 1280, 960);
        QCoreApplication::processEvents();
        const auto rowPoint = [&](int row) {
            const TRect cell = rows->Grid()->CellRect(1, rows->TopDataRow() + row);
            return QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
        };
        const auto codeOfRow = [&](int row) { return rows->Grid()->Cells(1, rows->TopDataRow() + row); };
        // The third row (C003), then the last one the page shows, then the third again.
        const int last = std::min(rows->Grid()->RowCount() - rows->TopDataRow(), 10) - 1;
        for (const int row : {2, last, 2}) {
            SCOPED_TRACE(row);
            const QString shown = codeOfRow(row);
            if (shown.isEmpty()) {
                ADD_FAILURE() << "row " << row << " shows nothing";
                return 0;
            }
            test::screen::DoubleClick(grid, rowPoint(row));
            QCoreApplication::processEvents();
            const QString opened = openedCode(appl, list);
            EXPECT_EQ(opened, shown) << "row " << row << "; " << messages->shown.join('\n').toStdString();
            closeOthers(appl, list);
        }
        return 0;
    });
}

}  // namespace
}  // namespace zentra
