// A form saved over the network with dates, times and numbers: the client sends them in
// its neutral marked form, and the server stores each as its field's own kind — a
// date-time field a proper date, never the day number or its markers, day and month in
// their places.

#include "form_data_fixture.h"

#include "platform/base/day_number.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "storage/schema/schema_model.h"

namespace zentra::test {
namespace {

// VISITS has a field of every marked kind: STAMP a date-time, VDAY a date, VTIME a
// time, FEE a floating-point number, beside a plain text.
class FormDataDatesTest : public FormDataFixture {
protected:
    void SetUp() override
    {
        FormDataFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A dictionary of its own: the shared one has no date-time field.
        schema = std::make_shared<TRdb>();
        BuildSchema(*schema, {{"VISITS",
                               "V_ID",
                               {{"V_ID", 14},
                                {"STAMP", ftype::DateTime},
                                {"VDAY", ftype::Date},
                                {"VTIME", 10},
                                {"FEE", ftype::Float},
                                {"NOTE", 1, 40}},
                               {{"VISITS_KEY", "V_ID"}}}});
        application->Schema = schema;
        serverExecute("CREATE TABLE VISITS (V_ID INTEGER PRIMARY KEY, STAMP DATETIME, VDAY DATETIME, "
                      "VTIME DATETIME, FEE FLOAT, NOTE TEXT(40))");
        serverExecute("CREATE UNIQUE INDEX VISITS_KEY ON VISITS (V_ID)");
        remote->SetClientToken("DEMO",
                               remote->Tokens().Issue({QString(), "DEMO", "Maria", "maria", false, false, "31"}));
    }

    // What the client sends for a date: the day number of its date text, marked.
    static QString sentDate(const QDate& date)
    {
        return DateTextToMarked(DateToStr(daynum::fromDate(date), AppFormatSettings()));
    }

    // The field of one record as SQLite holds it: its storage class and its raw text,
    // not the text a date field of the client would show.
    QString stored(const char* field, const QString& key)
    {
        return serverRows(QStringLiteral("SELECT typeof(%1) || '|' || ifnull(%1 || '', '') FROM VISITS WHERE V_ID = %2")
                              .arg(QLatin1String(field), key))
            .value(0);
    }

    FormSaveReply saveVisit(const QStringList& fields, const QStringList& values)
    {
        FormSaveRequest request;
        request.caller = QStringLiteral("maria;10.0.0.9");
        request.mode = 2;
        request.tables << FormSaveTable{QStringLiteral("VISITS"), QString(), fields, {values}};
        return SendFormData(client, request);
    }
};

// Each value as the client sends it, and what the database then holds: a date is stored
// as the date it names (no day number, no marker, day and month in their places), a time
// as its time, a number unmarked; a text field keeps what it was sent.
TEST_F(FormDataDatesTest, MarkedValuesAreStoredAsTheirFieldsKind)
{
    const QDate march4(2026, 3, 4);  // day and month both read as a month: a swap moves it to April
    const struct {
        const char* field;
        QString sent;
        QString stored;  // typeof | value, as SQLite holds it
    } cases[] = {
        {"STAMP", sentDate(march4), "text|2026-03-04"},
        {"STAMP", sentDate(QDate(2026, 3, 25)), "text|2026-03-25"},
        // A day number with its decimal marker still names its day.
        {"STAMP", MarkedNumberText(daynum::fromDate(march4) + 0.5), "text|2026-03-04"},
        {"STAMP", "0", "null|"},
        {"STAMP", "", "null|"},
        {"VDAY", sentDate(QDate(1999, 12, 31)), "text|1999-12-31"},
        {"VTIME", TimeTextToMarked("18:30:15"), "text|1899-12-30 18:30:15"},
        {"FEE", "1234_ds_5", "real|1234.5"},
        // Not a field of a marked kind: the text as it came.
        {"NOTE", sentDate(march4), "text|" + sentDate(march4)},
        {"NOTE", "12_ds_5", "text|12_ds_5"},
    };
    int key = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.sent.toStdString());
        const FormSaveReply reply = saveVisit({c.field}, {c.sent});
        ASSERT_TRUE(reply.ok) << reply.error.toStdString();
        EXPECT_EQ(reply.key, QString::number(++key));
        EXPECT_EQ(stored(c.field, reply.key), c.stored);
    }
}

// An edit sends every field of the record again: a date the user left alone is written
// back as the same date, not shifted by a round through the neutral form.
TEST_F(FormDataDatesTest, AnEditWritesBackTheSameDates)
{
    const QDate day(2026, 11, 5);
    FormSaveReply reply = saveVisit({"STAMP", "VDAY", "NOTE"}, {sentDate(day), sentDate(day), "first"});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    FormSaveRequest edit;
    edit.caller = QStringLiteral("maria;10.0.0.9");
    edit.mode = 1;
    edit.masterKey = reply.key;
    edit.tables << FormSaveTable{QStringLiteral("VISITS"),
                                 QString(),
                                 {"STAMP", "VDAY", "NOTE"},
                                 {{sentDate(day), sentDate(day.addDays(1)), "second"}}};
    reply = SendFormData(client, edit);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(stored("STAMP", reply.key), "text|2026-11-05");
    EXPECT_EQ(stored("VDAY", reply.key), "text|2026-11-06");
    EXPECT_EQ(stored("NOTE", reply.key), "text|second");
}

}  // namespace
}  // namespace zentra::test
