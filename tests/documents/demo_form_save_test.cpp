// The demo's record forms saved by keys on the real widgets, in process and offscreen: the
// update log of a save holds what the form measured of the user's work on it, the keys
// typed into its fields and the time it was open.

#include "application/appl.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "platform/ui/std_controls.h"
#include "tests/support/demo_run.h"
#include "tests/support/form_keys.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

TEdit1* fieldOf(TDForm& form, const QString& name)
{
    for (TEdit1* field : form.DataFields())
        if (field->Source().FieldName == name && field->Source().LineNumber == -1)
            return field;
    return nullptr;
}

// Letters as the keyboard sends them: the letter's key with its text.
void typeLetters(QWidget* editor, const QString& letters)
{
    for (QChar c : letters)
        sendKey(editor, Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::NoModifier, QString(c));
}

TEST(DemoFormSave, TheUpdateLogHoldsTheKeysTypedAndTheTimeTheFormWasOpen)
{
    RunDemo("Demo-Measures-Pw", [](TDAppl& appl, DemoRun& run) {
        const auto value = [&run](const QString& sql) { return DemoDatabaseValue(run.database, sql); };
        const QString key = value("SELECT MIN(CUSTOMER) FROM CUSTOMER");
        appl.Services.RunScript(
            QStringLiteral("call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM\",\"WORK.CUSTOMER\",1,\"%1=CUSTOMER\")")
                .arg(key),
            *appl.MainContext, nullptr);
        TDForm* record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        ASSERT_NE(record, nullptr);
        TEdit1* city = fieldOf(*record, "CITY");
        ASSERT_NE(city, nullptr);
        ASSERT_NE(showFormWindow(record), nullptr);
        ASSERT_NO_FATAL_FAILURE(clickInto(*city));
        QWidget* editor = widgetOf(city->Editor());
        ASSERT_NE(editor, nullptr);
        // The city it holds selected and deleted.
        sendKey(editor, Qt::Key_A, Qt::ControlModifier);
        sendKey(editor, Qt::Key_Delete);
        typeLetters(editor, "Romx");
        sendKey(editor, Qt::Key_Backspace);
        typeLetters(editor, "e");
        QThread::msleep(50);
        sendKey(editor, Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(value("SELECT CITY FROM CUSTOMER WHERE CUSTOMER = " + key), "Rome");
        const QString log = "FROM OV_DATAUPDATE_LOG WHERE REC_NAME = 'CUSTOMER' AND REC_ID = '" + key + "'";
        // Ctrl+A's letter and Delete, five letters typed and one Backspace, and Ctrl let go
        // once: Ctrl+S saves as it goes down, before its keys come up, and types nothing.
        EXPECT_EQ(value("SELECT KEY1 || '/' || KEY2 || '/' || KEY3 " + log), "7/1/1");
        const double minutes = value("SELECT DURATION_MIN " + log).toDouble();
        EXPECT_GT(minutes, 0.0);
        EXPECT_LT(minutes, 10.0);
        EXPECT_TRUE(run.person->shown.isEmpty()) << run.person->shown.join('\n').toStdString();
    });
}

}  // namespace
}  // namespace zentra
