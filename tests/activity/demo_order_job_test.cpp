// The demo's own order process worked by admin at the screen (offscreen, in process, the
// demo's hosting instance serving the actions): a new order starts "Approve order" for the
// position "Sales desk"; admin opens it from "My jobs", and its line "Open the order" opens
// the order's form for the job. A field typed and saved with Ctrl+S changes the order and
// starts the step's job, which names the order and the form; the order opened again from
// the line and saved continues the same job. Take it, then Forward: the process goes on to
// "Ship order", and the update log says admin did each thing. The job list names the job by
// its activity and the order's number, opens it on a double click on any of its cells and
// shows the next job once the first is forwarded. Pictures are kept in the test output
// folder.

#include "application/appl.h"
#include "comm/form_data_request.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/grids.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "services/form_data_save.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_run.h"
#include "tests/support/test_support.h"
#include "workflow/activity/activity_guide.h"
#include "workflow/activity/activity_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

const QString kForwardQuestion = QStringLiteral("Are you sure?\nThe job will go further!");

// A double click on a cell, through the window, its docked window's page in front first.
void doubleClick(TControl* target, const TRect& cell)
{
    ASSERT_NO_FATAL_FAILURE(clickTabOf(target));
    ASSERT_NO_FATAL_FAILURE(clickAt(target, QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2), true));
}

TEdit1* fieldOf(TDForm& form, const QString& name)
{
    for (TEdit1* field : form.DataFields())
        if (field->Source().FieldName == name && field->Source().LineNumber == -1)
            return field;
    return nullptr;
}

// Letters and spaces as the keyboard sends them, at the end of the field's text.
void typeAtEnd(TDForm& /*form*/, TEdit1& field, const QString& text)
{
    // A click into the field gives it the focus, as a user takes it.
    ASSERT_NO_FATAL_FAILURE(clickTabOf(field.Editor()));
    QWidget* editor = widgetOf(field.Editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickAt(editor, editor->rect().center()));
    sendKey(editor, Qt::Key_End);
    for (QChar c : text)
        sendKey(editor, c == u' ' ? int(Qt::Key_Space) : Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::NoModifier,
                QString(c));
}

// Ctrl+S in the field: the form saves and closes once the key is handled.
void saveByKeys(TEdit1& field)
{
    QThread::msleep(20);
    sendKey(widgetOf(field.Editor()), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The docked window's page in front, as a click on its tab puts it, and the main window
// at the size of a window on a desk.
void keepPicture(TControl* control, const QString& name)
{
    for (TControl* c = control; c; c = c->Parent())
        if (auto* page = dynamic_cast<TTabSheet*>(c); page && page->PageControl()) {
            page->PageControl()->SetActivePage(page);
            break;
        }
    QWidget* widget = widgetOf(control);
    ASSERT_NE(widget, nullptr);
    QWidget* top = widget->window();
    top->resize(1200, 760);
    QCoreApplication::processEvents();
    EXPECT_TRUE(top->grab().save(outputFolder() + u'/' + name));
}

TEST(DemoOrderJob, TheOrderOpenedFromTheJobIsSavedIntoItsJobAndTheProcessMovesOn)
{
    RunDemo("Demo-Order-Job-Pw", [](TDAppl& appl, DemoRun& run) {
        TZThread& session = *appl.MainContext;
        const auto value = [&run](const QString& sql) { return DemoDatabaseValue(run.database, sql); };
        const auto shown = [&run] { return run.person->shown.join('\n').toStdString(); };
        windowSized(appl);

        // A new order of a customer, saved as its form saves it, starts the process.
        FormSaveRequest customerForm;
        customerForm.mode = 1;
        customerForm.masterKey = value("SELECT MIN(CUSTOMER) FROM CUSTOMER");
        customerForm.formFile = "CUSTOMER_E.FM";
        customerForm.tables << FormSaveTable{"CUSTOMER", "", {"CREDIT"}, {{"5000"}}};
        customerForm.tables << FormSaveTable{"ORDERS",
                                             "CUSTOMER",
                                             {"ORDERS", "ORDER_NO", "TOTAL", "_delkey", "xxEdited", "_order"},
                                             {{"", "JOB-1", "120", "0", "1", "1"}}};
        const FormSaveReply started = SendFormData(session, customerForm);
        ASSERT_TRUE(started.ok) << started.error.toStdString();
        const QString order = value("SELECT ORDERS FROM ORDERS WHERE ORDER_NO = 'JOB-1'");
        const QString process = value("SELECT OV_PROCESS FROM OV_PROCESS WHERE COMM = 'Order JOB-1'");
        const QString approve =
            value("SELECT OV_STEP FROM OV_STEP WHERE STEP_CODE = 'Approve order' AND OV_PROCESS = " + process);
        ASSERT_NE(approve, "<none>") << "no job for order " << order.toStdString() << ": " << shown();

        // "My jobs": the job's row reads as the user knows it; a double click on the job's
        // name opens it in the activity window.
        ASSERT_TRUE(ClickMainWindowItem(appl, QStringLiteral("My jobs")));
        TDForm* jobs = appl.Services.FindFormByResName("OV_MYJOBS_B.FM");
        TDList* list = jobs ? FirstDataList(*jobs) : nullptr;
        ASSERT_TRUE(list && list->Grid()) << shown();
        TListGrid& grid = *list->Grid();
        // The rows the list shows, a cell's texts joined by "|", step number first.
        const auto shownRows = [&] {
            QStringList rows;
            for (int r = list->TopDataRow(); r < list->TopDataRow() + list->FilledRows(); ++r) {
                QStringList cells;
                for (int c = 1; c < grid.ColCount(); ++c)
                    cells << grid.Cells(c, r).trimmed();
                rows << cells.join(u'|');
            }
            return rows;
        };
        const auto rowOf = [&](const QString& step) {
            const QStringList rows = shownRows();
            for (int r = 0; r < rows.size(); ++r)
                if (rows[r].section(u'|', 0, 0) == step)
                    return r;
            return -1;
        };
        const int row = rowOf(approve);
        ASSERT_GE(row, 0) << "the job list does not show step " << approve.toStdString() << ": "
                          << shownRows().join('\n').toStdString();
        EXPECT_EQ(shownRows()[row].section(u'|', 1, 2), "Approve order|Order JOB-1");
        EXPECT_FALSE(shownRows().join('\n').contains("APPROVE_ORDER")) << "the list shows the agent's inner name";
        doubleClick(&grid, grid.CellRect(2, list->TopDataRow() + row));
        TActivityWindow* window = TActivityWindow::Current();
        ASSERT_TRUE(window && window->Guide()) << shown();
        EXPECT_TRUE(window->ActivityText().startsWith("Approve order")) << window->ActivityText().toStdString();
        TStringGrid* lines = window->Guide()->Jobs();
        EXPECT_EQ(lines->Cells(0, 0), "Open the order");

        // The job's only line ran as the window opened: the job's own order is in front.
        TDForm* orderForm = appl.Services.FindFormByResName("ORDER_E.FM");
        ASSERT_NE(orderForm, nullptr) << shown();
        TEdit1* notes = fieldOf(*orderForm, "NOTES");
        ASSERT_TRUE(notes && notes->Editor());
        EXPECT_EQ(fieldOf(*orderForm, "ORDER_NO")->EditorText(), "JOB-1");
        ASSERT_NO_FATAL_FAILURE(typeAtEnd(*orderForm, *notes, "in stock"));
        EXPECT_TRUE(notes->Editor()->Focused());
        keepPicture(orderForm, "order_job_typed.png");
        saveByKeys(*notes);
        EXPECT_EQ(appl.Services.FindFormByResName("ORDER_E.FM"), nullptr) << shown();
        EXPECT_EQ(value("SELECT NOTES FROM ORDERS WHERE ORDERS = " + order), "in stock");
        // The save started the step's job: the order, the job's line and the form.
        const QString jobRows =
            "SELECT OV_JOB || '|' || REC_NAME || '|' || REC_ID || '|' || JOB_NO || '|' || JOB_DESCR || '|' || "
            "FORM_NAME FROM OV_JOB WHERE OV_STEP = "
            + approve;
        const QString job = value(jobRows).section(u'|', 0, 0);
        EXPECT_EQ(value(jobRows).section(u'|', 1).toStdString(),
                  ("ORDERS|" + order + "|1|Open the order|ORDER_E.FM").toStdString());

        // The line opens the order again; its save continues the same job.
        ASSERT_NO_FATAL_FAILURE(clickTabOf(window));
        doubleClick(lines, lines->CellRect(0, 0));
        orderForm = appl.Services.FindFormByResName("ORDER_E.FM");
        ASSERT_NE(orderForm, nullptr) << shown();
        notes = fieldOf(*orderForm, "NOTES");
        ASSERT_NO_FATAL_FAILURE(typeAtEnd(*orderForm, *notes, " ok"));
        saveByKeys(*notes);
        EXPECT_EQ(value("SELECT NOTES FROM ORDERS WHERE ORDERS = " + order), "in stock ok");
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_JOB WHERE OV_STEP = " + approve), "1");
        EXPECT_EQ(value(jobRows).section(u'|', 0, 0), job);

        // The window's buttons unfolded by its "+"; Take it (two people hold the position),
        // then Forward.
        ASSERT_TRUE(window->ButtonsCollapsed());
        ASSERT_NO_FATAL_FAILURE(clickTabOf(window));
        clickButton(window->Button("expcoll"));
        EXPECT_FALSE(window->ButtonsCollapsed());
        auto* more = qobject_cast<QAbstractButton*>(widgetOf(window->Button("expcoll")));
        ASSERT_NE(more, nullptr);
        EXPECT_EQ(more->text(), "-") << "the button shows what folds them in again";
        EXPECT_TRUE(window->Button("TakeitBtn")->Visible());
        clickButton(window->Button("TakeitBtn"));
        EXPECT_EQ(value("SELECT UNAME FROM OV_STEP WHERE OV_STEP = " + approve), "admin");
        EXPECT_TRUE(window->Button("LeaveitBtn")->Visible());
        keepPicture(window, "order_job_taken.png");
        run.person->yesTo << kForwardQuestion;
        clickButton(window->Button("ForwardBtn"));
        EXPECT_TRUE(run.person->asked.contains(kForwardQuestion));
        EXPECT_EQ(TActivityWindow::Current(), nullptr) << "the forwarded activity's window stays open";
        EXPECT_EQ(value("SELECT FINISHED || '/' || UNAME FROM OV_STEP WHERE OV_STEP = " + approve), "1/admin");
        EXPECT_EQ(value("SELECT UNAME || '/' || FINISHED FROM OV_STEP WHERE STEP_CODE = 'Ship order' AND OV_PROCESS = "
                        + process),
                  "admin/0");
        // The job list, still open, shows the next job in place of the forwarded one.
        const QString ship =
            value("SELECT OV_STEP FROM OV_STEP WHERE STEP_CODE = 'Ship order' AND OV_PROCESS = " + process);
        EXPECT_EQ(rowOf(approve), -1) << "the forwarded job is still listed";
        ASSERT_GE(rowOf(ship), 0) << shownRows().join('\n').toStdString();
        EXPECT_EQ(shownRows()[rowOf(ship)].section(u'|', 1, 3), "Ship order|Order JOB-1|admin");
        keepPicture(jobs, "order_job_list_after.png");

        // The history: admin started the process, saved the order for its job and forwarded it.
        const QString admin = value("SELECT OV_USER FROM OV_USER WHERE UNAME = 'admin'");
        EXPECT_EQ(value("SELECT OV_USER FROM OV_DATAUPDATE_LOG WHERE UMODE = 'start process' AND OV_PROCESS = '"
                        + process + "'"),
                  admin);
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG WHERE REC_NAME = 'ORDERS' AND REC_ID = '" + order
                        + "' AND OV_PROCESS = '" + process + "' AND OV_USER = '" + admin + "'"),
                  "2");
        EXPECT_EQ(value("SELECT OV_USER FROM OV_DATAUPDATE_LOG WHERE UMODE = 'forward' AND REC_NAME = 'OV_STEP' AND "
                        "REC_ID = '"
                        + approve + "'"),
                  admin);
    });
}

}  // namespace
}  // namespace zentra
