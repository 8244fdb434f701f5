// The mail built-ins and the server's handling of stored mail on a real SQLite file, without
// mail servers: outgoing-mail files written key by key, campaign mail queued in its stored
// values, data collections described and their replies written back (only into their own
// open collection), and a user's deleting, reading and blocking of his mail.

#include "mail/data_collection_reply.h"
#include "mail/mail_commands.h"
#include "mail/mail_fetch.h"
#include "mail/mail_out_file.h"
#include "mail/mime_message.h"
#include "mail/stored_mail.h"
#include "platform/base/ini_file.h"
#include "remote/request_identity.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/schema/schema_model.h"
#include "tests/mail/mail_fixture.h"

namespace zentra::test {
namespace {

// Checks mail handling by its traces: script lines and direct server calls go in, and the tests
// read back INI keys, table rows and folders. The script tests go through run and evaluate, which
// share one engine and the fixture's session db. The reply tests build on that fixture, turn an
// answered form into a raw message and file it through InsertMailToDatabase, so the parsing, the
// checks on the sender and the write into the customer table run together. The stored-mail tests
// need no engine and call the server functions with an identity or with null for the host.
// Expected row texts join columns with a colon and rows with a space, and a null column reads as
// empty.
class MailCommandsTest : public MailFixture {
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a session that may not have been set up.
        if (HasFatalFailure())
            return;
        // The engine resolves mail_create, dcol_set and the other built-ins used below by name, so
        // they must be registered before a test runs its first line.
        RegisterMailCommands(engine);
        db->UserKey = "1";
    }

    // A script error leaves as an EScriptError exception instead of being swallowed here; the
    // refusal checks below depend on that.
    void run(const QString& line) { engine.RunCommandText(line, nullptr, db); }
    // The leading "=" is added here, so callers pass the bare expression. The value comes back
    // through result; the type the engine reports is dropped.
    QString evaluate(const QString& expression)
    {
        QString result;
        int type = 0;
        engine.EvaluateExpression(nullptr, "=" + expression, false, result, db, nullptr, type);
        return result;
    }

    ScriptEngine engine;
};

TEST_F(MailCommandsTest, AnOutgoingMailIsWrittenKeyByKeyWithItsBodySplitIntoLines)
{
    const QString path = dir.filePath("RESOURCES/TEMP/MailOut_4.INI");
    // The stale TO is planted before mail_create runs. Were the old file merely added to, this
    // value would still be there when TO is read further down, and would end up in the new mail.
    write(path, "[OPTIONS]\nTO=left over from before\n");
    const QString handle = evaluate("mail_create(\"4\")");
    ASSERT_FALSE(handle.isEmpty());
    run("call mail_setparam(\"" + handle + "\",\"SUBJECT\",\"Offer\")");
    run("call mail_setparam(\"" + handle + "\",\"BODY\",\"one line\")");
    // The body is written twice on purpose: BODYLINES is 1 here and must become 3 after the longer
    // body, so a rewrite replaces the count and does not keep the first one.
    EXPECT_EQ(ReadIniValue(path, "OPTIONS", "BODYLINES"), "1");
    // A body of several lines, as the composer hands it over.
    WriteMailOutValue(path, "BODY", "Dear Anna,\r\nthe offer\nMaria");
    const auto option = [&](const char* key) { return ReadIniValue(path, "OPTIONS", key); };
    EXPECT_EQ(option("MAILBOXID"), "4");
    EXPECT_EQ(option("TO"), "");  // the old file went first
    EXPECT_EQ(option("SUBJECT"), "Offer");
    EXPECT_EQ(option("BODYLINES"), "3");
    // The lines are numbered from 0 while BODYLINES holds their count, so three lines are BODY0 to
    // BODY2. The text mixes CRLF and a bare LF; both end a line, and no carriage return stays
    // behind in "Dear Anna,".
    EXPECT_EQ(QStringList({option("BODY0"), option("BODY1"), option("BODY2")}),
              QStringList({"Dear Anna,", "the offer", "Maria"}));
    // A handle that was never given out names no file.
    EXPECT_THROW(run("call mail_setparam(\"999\",\"SUBJECT\",\"x\")"), EScriptError);
    // An account that is no plain name cannot lead the file out of TEMP.
    EXPECT_THROW(evaluate("mail_create(\"../../x\")"), EScriptError);
}

TEST_F(MailCommandsTest, AQueuedCampaignMailKeepsItsResolvedValuesInTheBuffer)
{
    execute("INSERT INTO OV_MAILCAMP (OV_MAILCAMP, CMAIL, SMAIL, MSUBJECT, OV_PROCESS, DRAFT_FLAG, SCHED_FLAG, SDATE, "
            "HTML_FILE) VALUES (3, 'anna@client.test', 'office@example.test', 'Spring offer', 12, '0', '0', '', "
            "'OFFER.HTM')");
    // This row sets no CMAIL: a mass campaign has no single recipient of its own, so the address
    // has to come from the call's arguments.
    execute("INSERT INTO OV_MAILCAMP_MASS (OV_MAILCAMP_MASS, SMAIL, MSUBJECT, OV_PROCESS, DRAFT_FLAG, SCHED_FLAG) "
            "VALUES (5, 'news@example.test', 'News', 13, '1', '0')");
    run("call mail_createandsend(\"after_receiving\",\"single\",\"3\",\"a\",\"b\",\"c\")");
    run("call mail_createandsend(\"after_receiving\",\"mass\",\"5\",\"nikos@client.test\",\"x\")");
    run("call mail_createandsend(\"after_receiving\",\"unknown\",\"5\")");
    // PARAM2 to PARAM9 come from the campaign row and the extra arguments start at PARAM10. For
    // "single", a, b and c land in PARAM10 to PARAM12. For "mass", the first extra argument fills
    // PARAM2 as the recipient and is repeated in PARAM10, with x in PARAM11. An unknown kind still
    // queues a row, but with PARAM1 alone filled; neither the key 5 nor any campaign value gets
    // in.
    EXPECT_EQ(rowsOf("SELECT PARAM1, PARAM2, PARAM3, PARAM4, PARAM5, PARAM6, PARAM7, PARAM8, PARAM9, PARAM10, "
                     "PARAM11, PARAM12, PARAM13 FROM OV_MAIL_BUFFER ORDER BY OV_MAIL_BUFFER")
                  .toStdString(),
              "after_receiving:anna@client.test:office@example.test:Spring offer:12:0:0::OFFER.HTM:a:b:c: "
              "after_receiving:nikos@client.test:news@example.test:News:13:1:0:::nikos@client.test:x:: "
              "after_receiving::::::::::::");
}

TEST_F(MailCommandsTest, ACollectionIsDescribedAndItsItemsTakeItsContactAndCommand)
{
    execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (60, 'anna@client.test')");
    const QString collection = evaluate("dcol_start(\"Your details\")");
    ASSERT_FALSE(collection.isEmpty());
    run("call dcol_set(\"" + collection + "\",\"CONTACT_MAIL\",\"anna@client\",\".test\")");
    run("call dcol_set(\"" + collection + "\",\"OV_CONTACT\",\"90\")");
    // Double quotes delimit the script's own strings, so the command is written with single
    // quotes; it is stored with double quotes, as OpenForm("X").
    run("call dcol_set(\"" + collection + "\",\"OPN_COMMAND\",\"call OpenForm('X')\")");
    const QString first = evaluate("dcol_additem(\"" + collection + "\")");
    const QString second = evaluate("dcol_additem(\"" + collection + "\")");
    // An empty value set explicitly is stored as "*", while the second item, whose value is never
    // set, stays empty. The two cases can therefore be told apart in the table.
    run("call dcol_setitem(\"" + first + "\",\"FLD_VALUE\",\"\")");
    run("call dcol_setitem(\"" + second + "\",\"OPN_COMMAND\",\"own\")");
    run("call dcol_end(\"" + collection + "\")");
    EXPECT_EQ(rowsOf("SELECT SUBJECT, OV_MAILADDRESS, OV_CONTACT, OPN_COMMAND FROM OV_DATACOLLECT"),
              "Your details:60:90:call OpenForm(\"X\")");
    // Both items carry contact 90 and address 60, which were set on the collection alone. The
    // command is inherited by the first item, which has none, and does not overwrite the second
    // item's "own".
    EXPECT_EQ(rowsOf("SELECT FLD_VALUE, OV_CONTACT, OV_MAILADDRESS, OPN_COMMAND FROM OV_DATACOLLECT_ITM ORDER BY "
                     "OV_DATACOLLECT_ITM"),
              "*:90:60:call OpenForm(\"X\") :90:60:own");
    // An open collection answers with an empty text; after a reply has been taken in, the same
    // call gives "1".
    EXPECT_EQ(evaluate("mail_checkdatacollector(\"" + collection + "\",\"\")"), "");
    // A column is a name of the table, never a piece of a statement.
    for (const char* column : {"NO_SUCH_COLUMN", "SUBJECT = 'x', DONE_FLAG", "DONE_FLAG--"})
        EXPECT_THROW(run("call dcol_set(\"" + collection + "\",\"" + column + "\",\"1\")"), EScriptError) << column;
    // Two of the refused names contain DONE_FLAG, so if such a name were pasted into an UPDATE
    // with the value 1, the collection would show up here as done.
    EXPECT_EQ(value("SELECT DONE_FLAG FROM OV_DATACOLLECT"), "");
}

// A reply to a collection as the addressee sends it back, fetched and filed.
class DataCollectReplyTest : public MailCommandsTest {
protected:
    void SetUp() override
    {
        MailCommandsTest::SetUp();
        if (HasFatalFailure())
            return;
        // CUSTOMER stands for an application table that the replies write into. Customer 8 is
        // there to show that a reply concerning customer 7 leaves the neighbouring row alone.
        execute("CREATE TABLE CUSTOMER (CUSTOMER INTEGER PRIMARY KEY, PHONE TEXT(40), CITY TEXT(40))");
        execute("INSERT INTO CUSTOMER (CUSTOMER, PHONE, CITY) VALUES (7, '111', 'Patra')");
        execute("INSERT INTO CUSTOMER (CUSTOMER, PHONE, CITY) VALUES (8, '222', 'Volos')");
        // Replies may write only to tables the application's schema knows. CUSTOMER is therefore
        // entered here by name, while OV_USER is left out, which a later test relies on.
        auto schema = std::make_shared<TRdb>();
        auto customer = std::make_unique<TSTable>();
        customer->name = "CUSTOMER";
        schema->Place(schema->tables, 0, std::move(customer));
        // The count is a field of its own beside the list and has to agree with it: one table,
        // placed at index 0.
        schema->tablecount = 1;
        application->Schema = schema;
        execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (60, 'anna@client.test')");
        execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (61, 'eve@else.test')");
        // The office's collection mail to Anna, which her replies answer; and one to Eve.
        execute("INSERT INTO OV_MAIL (OV_MAIL, MSGID, OUT_FLAG, SENT_MSGID) VALUES (90, '900', '1', "
                "'<collect-1@example.test>'), (91, '910', '1', '<collect-2@example.test>')");
        execute("INSERT INTO OV_MAIL_ADDR (OV_MAIL, OV_MAILADDRESS, MTYPE) VALUES (90, 60, 'TO'), (91, 61, 'TO')");
        // Collection 1 asks Anna for customer 7's phone and city; collection 2 is another's.
        execute("INSERT INTO OV_DATACOLLECT (OV_DATACOLLECT, SUBJECT, OV_MAILADDRESS) VALUES (1, 'Details', 60)");
        // This collection is addressed to 60 as well, so in the refusal tests Anna is its rightful
        // addressee and a refusal must come from what is wrong with the mail itself.
        execute("INSERT INTO OV_DATACOLLECT (OV_DATACOLLECT, SUBJECT, OV_MAILADDRESS) VALUES (2, 'Other', 60)");
        // An item points at its target by table, record key and qualified column: item 11 stands
        // for PHONE of customer 7, item 21 for PHONE of customer 8.
        for (const char* sql :
             {"INSERT INTO OV_DATACOLLECT_ITM (OV_DATACOLLECT_ITM, OV_DATACOLLECT, REC_NAME, REC_ID, FLD_NAME) VALUES "
              "(11, 1, 'CUSTOMER', '7', 'CUSTOMER.PHONE')",
              "INSERT INTO OV_DATACOLLECT_ITM (OV_DATACOLLECT_ITM, OV_DATACOLLECT, REC_NAME, REC_ID, FLD_NAME) VALUES "
              "(12, 1, 'CUSTOMER', '7', 'CUSTOMER.CITY')",
              "INSERT INTO OV_DATACOLLECT_ITM (OV_DATACOLLECT_ITM, OV_DATACOLLECT, REC_NAME, REC_ID, FLD_NAME) VALUES "
              "(21, 2, 'CUSTOMER', '8', 'CUSTOMER.PHONE')"})
            execute(sql);
    }

    // The form of the collection as its template renders it, answered.
    static QString replyHtml(const QString& collection, const QList<QPair<QString, QString>>& rows)
    {
        // The collection's number travels in the marker cell, in a table of its own ahead of the
        // questions. The answers table starts with a heading row, which the reader must not return
        // as an answer.
        QString html = "<html><body><p>Thank you</p><table><tr><td>KVERSION=1/KAPP=DEMO/KCOLL=" + collection
                       + "</td></tr></table><p>Please answer</p><table><tr><td>ID</td><td>Question</td><td>Answer</td>"
                         "</tr>";
        // The first cell holds the item's key and the third the answer; the label between them is
        // not read. Texts go in unescaped, so callers must pass values free of HTML characters.
        for (const auto& [item, answer] : rows)
            html += "<tr><td>" + item + "</td><td>label</td><td>" + answer + "</td></tr>";
        return html + "</table></body></html>";
    }

    // Files a reply through the fetch's own path; answers the stored mail's key.
    QString fileReply(const QString& from, const QString& to, const QString& html, const QString& cc = {},
                      const QString& answers = "In-Reply-To: <collect-1@example.test>\r\n")
    {
        // The counter is static and goes on across calls and tests, so every filed reply has a
        // Message-ID of its own and none can pass for a repeat of an earlier mail.
        static int number = 0;
        // The Cc header is left out altogether when cc is empty. The answers text is inserted as
        // it stands, so it must be whole header lines ending in CRLF; an empty one yields a mail
        // that answers nothing.
        QString raw = "From: " + from + "\r\nTo: " + to + "\r\n" + (cc.isEmpty() ? QString() : "Cc: " + cc + "\r\n")
                      + answers + "Subject: RE:Details\r\nMessage-ID: <reply" + QString::number(++number)
                      + "@client.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html
                      + "\r\n";
        const MailboxOfAccount box{"1", "4", "1", "10", "1", "0"};
        QStringList stored;
        return InsertMailToDatabase(MimeMessage::Parse(raw.toUtf8()), box, *db, stored);
    }
};

TEST_F(DataCollectReplyTest, TheFormIsReadAfterItsMarker)
{
    // The rows mix a plain item key, the key "M7" and an empty answer. All three must come back in
    // order, with keys kept as text and the empty answer kept as a row instead of being skipped.
    const DataCollectReplyForm form = ReadDataCollectReply(replyHtml("1", {{"11", "555"}, {"M7", "1"}, {"12", ""}}));
    EXPECT_EQ(form.collection, "1");
    // This has to be a fatal check, because the lines below index the rows.
    ASSERT_EQ(form.rows.size(), 3);
    EXPECT_EQ(form.rows[0], qMakePair(QString("11"), QString("555")));
    EXPECT_EQ(form.rows[1], qMakePair(QString("M7"), QString("1")));
    EXPECT_EQ(form.rows[2], qMakePair(QString("12"), QString()));
    // Each text spoils the marker in a different way: none at all, no KAPP part, collection 0, and
    // no KCOLL part. In all four the collection comes back empty, which is how a caller recognises
    // a mail that is no reply.
    const struct {
        const char* html;
    } noReplies[] = {{"<p>no marker</p>"},
                     {"<table><tr><td>KVERSION=1//KCOLL=1</td></tr></table>"},
                     {"<table><tr><td>KVERSION=1/KAPP=DEMO/KCOLL=0</td></tr></table>"},
                     {"<table><tr><td>KVERSION=1/KAPP=DEMO</td></tr></table>"}};
    for (const auto& c : noReplies)
        EXPECT_EQ(ReadDataCollectReply(c.html).collection, "") << c.html;
}

TEST_F(DataCollectReplyTest, AReplyWritesOnlyTheItemsOfItsOwnOpenCollection)
{
    // Item 21 belongs to collection 2: a reply to 1 that names it writes nothing there.
    fileReply("Anna <anna@client.test>", "office@example.test",
              replyHtml("1", {{"11", "555-0101"}, {"21", "hijacked"}, {"12", "*"}}));
    // Customer 7's city was Patra and is now empty: the answer "*" for item 12 clears the field
    // instead of storing a star. Customer 8 keeps both values although the reply named item 21.
    EXPECT_EQ(rowsOf("SELECT CUSTOMER, PHONE, CITY FROM CUSTOMER ORDER BY CUSTOMER"), "7:555-0101: 8:222:Volos");
    // Item 12 is marked done with an empty value, so a cleared field counts as answered; item 21
    // has neither a value nor a mark.
    EXPECT_EQ(rowsOf("SELECT OV_DATACOLLECT_ITM, FLD_VALUE, DONE_FLAG FROM OV_DATACOLLECT_ITM ORDER BY 1"),
              "11:555-0101:1 12::1 21::");
    EXPECT_EQ(rowsOf("SELECT OV_DATACOLLECT, DONE_FLAG FROM OV_DATACOLLECT ORDER BY 1"), "1:1 2:");
    EXPECT_EQ(evaluate("mail_checkdatacollector(\"1\",\"\")"), "1");
    // The mail itself is stored as any other.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_MAIL WHERE SENT_MSGID IS NULL"), "1");

    // A collection once answered stays as its reply left it.
    fileReply("anna@client.test", "office@example.test", replyHtml("1", {{"11", "999"}}));
    // This second reply has the right sender, recipient and answered mail, so the collection's
    // DONE_FLAG is what keeps 999 out.
    EXPECT_EQ(value("SELECT PHONE FROM CUSTOMER WHERE CUSTOMER = 7"), "555-0101");
}

TEST_F(DataCollectReplyTest, WhatIsNoReplyOfTheAddresseeWritesNothing)
{
    const QString answersAnna = "In-Reply-To: <collect-1@example.test>\r\n";
    // A reply that would be accepted comes from Anna, goes to one address without a copy and
    // answers collect-1. Each case departs from that in one point, so a case that writes something
    // shows which check has failed.
    const struct {
        const char *from, *to, *cc;
        QString answers;
    } cases[] = {
        {"anna@client.test", "office@example.test, other@example.test", "", answersAnna},  // to two addresses
        {"anna@client.test", "office@example.test", "boss@client.test", answersAnna},      // with a copy
        {"eve@else.test", "office@example.test", "", answersAnna},                         // not the addressee
        {"anna@client.test", "office@example.test", "", ""},                               // answering nothing
        {"anna@client.test", "office@example.test", "", "In-Reply-To: <forged@example.test>\r\n"},
        // the mail answered went to somebody else
        {"anna@client.test", "office@example.test", "", "References: <collect-2@example.test>\r\n"},
    };
    // All cases aim at the same collection and item. DONE_FLAG is checked after each one because a
    // collection wrongly closed by one case would turn away the later ones for the wrong reason.
    for (const auto& c : cases) {
        fileReply(c.from, c.to, replyHtml("2", {{"21", "555"}}), c.cc, c.answers);
        EXPECT_EQ(value("SELECT PHONE FROM CUSTOMER WHERE CUSTOMER = 8"), "222")
            << c.from << " " << c.to << " " << c.answers.toStdString();
        EXPECT_EQ(value("SELECT DONE_FLAG FROM OV_DATACOLLECT WHERE OV_DATACOLLECT = 2"), "") << c.from;
    }
    // A collection that names no addressee takes no reply, whoever sends it.
    execute("UPDATE OV_DATACOLLECT SET OV_MAILADDRESS = NULL WHERE OV_DATACOLLECT = 2");
    fileReply("anna@client.test", "office@example.test", replyHtml("2", {{"21", "555"}}));
    EXPECT_EQ(value("SELECT DONE_FLAG FROM OV_DATACOLLECT WHERE OV_DATACOLLECT = 2"), "");
    // The addressee is put back so that the next reply passes the check on its sender and gets as
    // far as the item's target table.
    execute("UPDATE OV_DATACOLLECT SET OV_MAILADDRESS = 60 WHERE OV_DATACOLLECT = 2");

    // A target table the schema does not know stops the reading; the collection is done.
    execute("UPDATE OV_DATACOLLECT_ITM SET REC_NAME = 'OV_USER', FLD_NAME = 'OV_USER.UNAME' WHERE "
            "OV_DATACOLLECT_ITM = 21");
    fileReply("anna@client.test", "office@example.test", replyHtml("2", {{"21", "admin"}}));
    // The name is unchanged although the reply was accepted. The DONE_FLAG of 1 on the next line
    // also shows that Anna can answer collection 2, so the earlier refusals were not due to the
    // collection.
    EXPECT_EQ(value("SELECT UNAME FROM OV_USER WHERE OV_USER = 1"), "Maria");
    EXPECT_EQ(value("SELECT DONE_FLAG FROM OV_DATACOLLECT WHERE OV_DATACOLLECT = 2"), "1");
}

// Stored mail as its user deletes, reads and files it.
class StoredMailTest : public MailFixture {
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Account 4 is Maria's; mail 1 came in through it, mail 2 is her sent one, mail 3
        // came in through Nikos's account 5.
        for (const char* sql :
             {"INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, OV_USER) VALUES (4, 1)",
              "INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, OV_USER) VALUES (5, 2)",
              "INSERT INTO OV_MAIL_POP3_MBOX (OV_MAIL_POP3_MBOX, OV_MAIL_POP3) VALUES (40, 4)",
              "INSERT INTO OV_MAIL_POP3_MBOX (OV_MAIL_POP3_MBOX, OV_MAIL_POP3) VALUES (50, 5)",
              "INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (60, 'spam@else.test')",
              "INSERT INTO OV_MAIL (OV_MAIL, IN_FLAG, OUT_FLAG, OV_MAIL_POP3_MBOX, OV_USER, OV_DOC, MFOLDER) VALUES "
              "(1, '1', '0', 40, 9, 101, 'Inbox')",
              "INSERT INTO OV_MAIL (OV_MAIL, IN_FLAG, OUT_FLAG, OV_USER, OV_DOC, MFOLDER) VALUES "
              "(2, '0', '1', 1, 102, 'Send Items')",
              "INSERT INTO OV_MAIL (OV_MAIL, IN_FLAG, OUT_FLAG, OV_MAIL_POP3_MBOX, OV_USER, OV_DOC, MFOLDER) VALUES "
              "(3, '1', '0', 50, 2, 103, 'Inbox')",
              "INSERT INTO OV_MAIL_ADDR (OV_MAIL, OV_MAILADDRESS, MTYPE) VALUES (1, 60, 'FROM')",
              "INSERT INTO OV_MAIL_ADDR (OV_MAIL, OV_MAILADDRESS, MTYPE) VALUES (2, 60, 'TO')",
              "INSERT INTO OV_MAIL_ADDR (OV_MAIL, OV_MAILADDRESS, MTYPE) VALUES (3, 60, 'CC')",
              "INSERT INTO OV_DOC (OV_DOC, FILE_NAME) VALUES (101, 'Mail.eml')",
              "INSERT INTO OV_DOC (OV_DOC, FILE_NAME) VALUES (102, 'Mail4.eml')",
              "INSERT INTO OV_DOC (OV_DOC, FILE_NAME) VALUES (103, 'Mail.eml')",
              "INSERT INTO OV_DOC_REL (OV_DOC, REL_TABLE_NAME, REL_REC_ID) VALUES (101, 'OV_CONTACT', '90')"})
            execute(sql);
        // Mail 1's document gets a real folder, so that the deletion test can see it vanish from
        // disk as well as from the tables.
        QDir().mkpath(dir.filePath("DOCS/OrvoDocuments/DOC101"));
    }

    // The last field is the user key that OV_USER columns hold: "1" for Maria, "2" for Nikos. The
    // admin is the one with the fifth field true, and he may touch mail 3 without owning its
    // account.
    const TSessionIdentity maria{"", "DEMO", "Maria", "maria", false, false, "1"};
    const TSessionIdentity nikos{"", "DEMO", "Nikos", "nikos", false, false, "2"};
    const TSessionIdentity admin{"", "DEMO", "Admin", "admin", true, false, "3"};
};

TEST_F(StoredMailTest, AUserTouchesOnlyHisOwnMail)
{
    // Mail 1 carries OV_USER 9, yet it is Maria's: the way goes from mailbox 40 to account 4 to
    // user 1. Mail 2 has no mailbox and is hers through its own OV_USER. A null identity is the
    // hosting instance, which is not held to ownership.
    const struct {
        const TSessionIdentity* who;
        const char* mail;
        bool mayTouch;
    } cases[] = {
        {&maria, "1", true},   // fetched through her account
        {&maria, "2", true},   // sent by her
        {&maria, "3", false},  // Nikos's account's
        {&nikos, "3", true},  {&nikos, "1", false}, {&admin, "3", true}, {nullptr, "3", true},
    };
    // The function answers with the reason for a refusal, so an empty text means the mail may be
    // touched.
    for (const auto& c : cases)
        EXPECT_EQ(StoredMailRefusal(*db, c.mail, c.who).isEmpty(), c.mayTouch)
            << (c.who ? c.who->userName.toStdString() : "host") << " " << c.mail;
}

TEST_F(StoredMailTest, ADeletedIncomingMailKeepsItsRowSoItIsNotFetchedAgain)
{
    ServerDeleteMail(*db, "1");
    ServerDeleteMail(*db, "2");
    // The incoming mail 1 stays as a row marked deleted, while the sent mail 2, which no fetch
    // could bring back, is gone entirely.
    EXPECT_EQ(rowsOf("SELECT OV_MAIL, IS_DELETED FROM OV_MAIL ORDER BY 1"), "1:1 3:");
    // The address rows of both deleted mails are gone, including those of mail 1, whose own row
    // stays.
    EXPECT_EQ(rowsOf("SELECT OV_MAIL FROM OV_MAIL_ADDR ORDER BY 1"), "3");
    EXPECT_EQ(rowsOf("SELECT OV_DOC FROM OV_DOC ORDER BY 1"), "103");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_REL"), "0");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("DOCS/OrvoDocuments/DOC101")));
    // Deleting it again changes nothing; a mail without a document is left whole.
    ServerDeleteMail(*db, "1");
    EXPECT_EQ(value("SELECT IS_DELETED FROM OV_MAIL WHERE OV_MAIL = 1"), "1");
    execute("UPDATE OV_MAIL SET OV_DOC = NULL WHERE OV_MAIL = 3");
    EXPECT_ANY_THROW(ServerDeleteMail(*db, "3"));
    // The failed deletion must leave no half-done state: mail 3 is not marked deleted and, on the
    // next line, still has its address row.
    EXPECT_EQ(rowsOf("SELECT OV_MAIL, IS_DELETED FROM OV_MAIL WHERE OV_MAIL = 3"), "3:");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_MAIL_ADDR WHERE OV_MAIL = 3"), "1");

    // Mail 3 has no document at this point, so marking a mail as read does not depend on one.
    ServerUserViewedMsg(*db, "3");
    EXPECT_EQ(value("SELECT READ_FLAG FROM OV_MAIL WHERE OV_MAIL = 3"), "1");
}

TEST_F(StoredMailTest, BlockingAnAddressMovesTheIncomingMailItIsIn)
{
    // Maria moves only her own mail, and blocks the address for herself alone: Nikos's mail
    // from it still comes to his Inbox.
    ServerChangeMailFolder(*db, "60", "Junk", "spam", &maria);
    // Mail 2 also holds address 60, as its recipient, but it is a sent mail and keeps its folder.
    EXPECT_EQ(rowsOf("SELECT OV_MAIL, MFOLDER FROM OV_MAIL ORDER BY 1"), "1:Junk 2:Send Items 3:Inbox");
    EXPECT_EQ(rowsOf("SELECT BLOCK_FLAG FROM OV_MAILADDRESS WHERE OV_MAILADDRESS = 60"), "");
    EXPECT_EQ(rowsOf("SELECT OV_MAILADDRESS, OV_USER, BLOCK_EXPR FROM OV_MAILADDRESS_BLOCK"), "60:1:spam");
    // Blocking the same address again updates Maria's row: the expression changes and there is
    // still one row for the pair 60 and 1.
    ServerChangeMailFolder(*db, "60", "Junk", "spam again", &maria);
    EXPECT_EQ(rowsOf("SELECT OV_MAILADDRESS, OV_USER, BLOCK_EXPR FROM OV_MAILADDRESS_BLOCK"), "60:1:spam again");
    // Both calls use the same mailbox and account and differ in the user key, so the folder a new
    // mail lands in shows whose block was applied. The id must be new for each call.
    const auto fetched = [&](const QString& user, const char* id) {
        const QByteArray raw = "From: spam@else.test\r\nTo: spam@else.test\r\nSubject: Again\r\nMessage-ID: <"
                               + QByteArray(id) + ">\r\n\r\nHello\r\n";
        QStringList stored;
        const QString mail =
            InsertMailToDatabase(MimeMessage::Parse(raw), {"40", "4", user, "10", "1", "0"}, *db, stored);
        return value("SELECT MFOLDER FROM OV_MAIL WHERE OV_MAIL = " + mail);
    };
    EXPECT_EQ(fetched("1", "again-1@client.test"), "Junk");
    EXPECT_EQ(fetched("2", "again-2@client.test"), "Inbox");
    // The two mails just filed have keys above 3; removing them and their address rows keeps the
    // later checks over the whole mail table down to the three seeded mails.
    execute("DELETE FROM OV_MAIL WHERE OV_MAIL > 3");
    execute("DELETE FROM OV_MAIL_ADDR WHERE OV_MAIL > 3");
    // Moving an address back to the Inbox also lifts the block, by deleting the user's row.
    ServerChangeMailFolder(*db, "60", "Inbox", "", &maria);
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_MAILADDRESS_BLOCK"), "0");
    ServerChangeMailFolder(*db, "60", "Junk", "spam", &maria);
    // The hosting instance blocks for everybody and moves every incoming mail of the
    // address, in any role.
    ServerChangeMailFolder(*db, "60", "Junk", "spam", nullptr);
    EXPECT_EQ(rowsOf("SELECT BLOCK_FLAG, BLOCK_REASON, BLOCK_EXPR FROM OV_MAILADDRESS WHERE OV_MAILADDRESS = 60"),
              "1:user blocked mail address:spam");
    // Mail 3 holds the address only as a CC and belongs to Nikos, yet it moves now; the sent mail
    // 2 still stays where it is.
    EXPECT_EQ(rowsOf("SELECT OV_MAIL, MFOLDER FROM OV_MAIL ORDER BY 1"), "1:Junk 2:Send Items 3:Junk");
    // The admin acts with the host's reach: mails of both users return to the Inbox, and the
    // general block is lifted by setting the flag to "0", not by emptying it.
    ServerChangeMailFolder(*db, "60", "Inbox", "", &admin);
    EXPECT_EQ(rowsOf("SELECT OV_MAIL, MFOLDER FROM OV_MAIL ORDER BY 1"), "1:Inbox 2:Send Items 3:Inbox");
    EXPECT_EQ(value("SELECT BLOCK_FLAG FROM OV_MAILADDRESS WHERE OV_MAILADDRESS = 60"), "0");
    // An address none of his mail holds is not a user's to block.
    execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (61, 'friend@else.test')");
    EXPECT_ANY_THROW(ServerChangeMailFolder(*db, "61", "Junk", "", &nikos));
    // The flag is still unset, so the refusal came before anything was written to the address.
    EXPECT_EQ(value("SELECT BLOCK_FLAG FROM OV_MAILADDRESS WHERE OV_MAILADDRESS = 61"), "");
}

}  // namespace
}  // namespace zentra::test
