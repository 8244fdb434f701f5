// The mail manager's small texts and judgements on fixed inputs: the IMAP search criterion
// of each fetch filter, the plain file name an attachment's name becomes, the decoded
// names and recipients of a message, and the bounce classification of delivery reports.

#include "mail/bounce_report.h"
#include "mail/imap_session.h"
#include "mail/mail_names.h"
#include "mail/mime_message.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// A filter word is turned into an IMAP search key, with the relative ones counted back from the
// day passed in. An empty filter and ALL both ask for everything, while an unknown word gives an
// empty criterion, so a caller has to tell "everything" from "nothing to ask".
TEST(MailSearchCriterion, EachFilterGivesItsCriterion)
{
    // Passing the day in keeps the expected dates independent of the clock. One day back from 2
    // March 2026 is 1-Mar, and two days back cross the month's end to 28-Feb, as 2026 is no leap
    // year.
    const QDate today(2026, 3, 2);
    const struct {
        const char* filter;
        // The day has no leading zero ("1-Mar-2026"). A SINCE whose date cannot be read is not
        // refused: it falls back to 30-Dec-1899, which still yields a valid search.
        const char* criterion;
    } cases[] = {
        {"", "ALL"},
        {"ALL", "ALL"},
        {"LASTDAY", "SENTSINCE 1-Mar-2026"},
        {"LAST2DAYS", "SENTSINCE 28-Feb-2026"},
        {"SINCE;nonsense", "SENTSINCE 30-Dec-1899"},
        {"since", ""},  // no known kind: nothing is asked for
        {"SOMETHING", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MailSearchCriterion(c.filter, today), c.criterion) << c.filter;
}

// How the date after "SINCE;" is read depends on a date format this test does not set, so the same
// day is offered day first and month first. A null today is enough here, since SINCE carries its
// own date.
TEST(MailSearchCriterion, ASinceDateIsWrittenTheWayImapWantsIt)
{
    // Whatever the application's date format, the criterion has the English month.
    const QString criterion = MailSearchCriterion(QDate(2024, 3, 5).toString("dd/MM/yyyy").prepend("SINCE;"), {});
    // Month first, 5 March is "03/05/2024"; a day-first reading would take that for 3 May, just as
    // a month-first one takes "05/03/2024" above for 3 May.
    const QString other = MailSearchCriterion(QDate(2024, 3, 5).toString("MM/dd/yyyy").prepend("SINCE;"), {});
    // One match is enough: only the text written in the format in force can come back as 5 March.
    EXPECT_TRUE(criterion == "SENTSINCE 5-Mar-2024" || other == "SENTSINCE 5-Mar-2024") << criterion.toStdString();
}

// An attachment's name comes from the sender, so it must not choose a folder. Everything up to the
// last slash or backslash goes, on whatever platform the test runs; a leading dot goes too, and a
// name with nothing left becomes "attachment".
TEST(SafeAttachmentName, NamesFromOutsideBecomePlainNames)
{
    const struct {
        const char* name;
        // In "a\nb:c?.txt" the line break, the colon and the question mark each become one
        // underscore, giving "a_b_c_.txt". The colon of "C:\Users\x\report.docx" leaves no
        // underscore, as it falls away with the folders.
        const char* safe;
    } cases[] = {
        {"offer.pdf", "offer.pdf"},
        {"../../x", "x"},
        {"..\\..\\windows\\evil.exe", "evil.exe"},
        {"/etc/passwd", "passwd"},
        {"..", "attachment"},
        {"", "attachment"},
        {".hidden", "hidden"},
        {"a\nb:c?.txt", "a_b_c_.txt"},
        {"C:\\Users\\x\\report.docx", "report.docx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeAttachmentName(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(MimeMessage, EncodedNamesAndRecipientsAreDecoded)
{
    // One message carries three encodings of Greek text: a base64 word in UTF-8, a quoted word in
    // ISO-8859-7, and a percent-encoded file name parameter on a folded header line.
    const MimeMessage m =
        MimeMessage::Parse("From: =?UTF-8?B?zpHOvc69zrE=?= <anna@client.test>\r\n"
                           "To: a@x.test, \"B, Person\" <b@x.test>\r\nCc: Group: c@x.test, d@x.test;\r\n"
                           "Subject: =?ISO-8859-7?Q?=C1=ED=ED=E1?= offer\r\nMessage-ID: <id-1@x>\r\n"
                           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                           "--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hi</p>\r\n"
                           "--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment;\r\n"
                           " filename*=UTF-8''%CE%B1%CF%81%CF%87%CE%B5%CE%AF%CE%BF.pdf\r\n\r\nPDF\r\n--b--\r\n");
    EXPECT_EQ(m.FromText(), QString::fromUtf8("Αννα <anna@client.test>"));
    // The four bytes C1 ED ED E1 give the same letters as the UTF-8 sender name, so the charset
    // named in the word has to be honoured. The blank before "offer" stays, because only blanks
    // between two encoded words are dropped.
    EXPECT_EQ(m.Subject(), QString::fromUtf8("Αννα offer"));
    // The To line has two commas but two recipients: the one inside the quoted name does not
    // separate. The assertion also guards the index used next.
    ASSERT_EQ(m.To().size(), 2);
    // The quotes are gone from the text, so joining such texts with commas would not give a list
    // that parses back to the same recipients.
    EXPECT_EQ(m.To()[1].Text(), "B, Person <b@x.test>");
    // The group's name and its closing semicolon are syntax, not recipients; its two members are
    // counted on their own.
    ASSERT_EQ(m.Cc().size(), 2);
    EXPECT_EQ(m.Cc()[1].address, "d@x.test");
    // Header names are found in any letter case, and the id keeps its angle brackets.
    EXPECT_EQ(m.Header("message-id"), "<id-1@x>");
    // The HTML part is the body and is not counted among the attachments.
    ASSERT_EQ(m.Attachments().size(), 1);
    EXPECT_EQ(m.Attachments()[0].fileName, QString::fromUtf8("αρχείο.pdf"));
    // The line break before a boundary line belongs to the boundary, so the content is three bytes
    // long.
    EXPECT_EQ(m.Attachments()[0].bytes, "PDF");
    EXPECT_TRUE(m.HtmlBody().contains("<p>Hi</p>"));
}

// Builds a standard delivery report of two parts, an explanation and the status fields. `fields`
// is one recipient's block, its lines parted by CRLF and without a final one, which is added here.
QByteArray report(const char* fields)
{
    // The explicit QByteArray makes the plus signs join text instead of working on character
    // pointers. The blank line after Reporting-MTA ends the fields about the whole report and
    // starts the recipient's.
    return QByteArray("From: MAILER-DAEMON@mx.test\r\nTo: office@x.test\r\nSubject: Delivery Status Notification\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: multipart/report; report-type=delivery-status; "
                      "boundary=\"r\"\r\n\r\n--r\r\nContent-Type: text/plain\r\n\r\nSee below.\r\n--r\r\n"
                      "Content-Type: message/delivery-status\r\n\r\nReporting-MTA: dns; mx.test\r\n\r\n")
           + fields + "\r\n--r--\r\n";
}

// A report with the returned mail's headers (or without them).
QByteArray reportReturning(const char* fields, const char* returned)
{
    QByteArray text = report(fields);
    // Null leaves the report at two parts; an empty string would still add a third, empty one. The
    // new part goes in before the closing "--r--", since a parser ignores what follows it. The
    // search cannot stop at a part's opening line, which lacks the last two dashes.
    if (returned)
        text.insert(text.lastIndexOf("--r--"),
                    QByteArray("--r\r\nContent-Type: text/rfc822-headers\r\n\r\n") + returned + "\r\n");
    return text;
}

TEST(ClassifyBounce, DeliveryReportsAndTheirHeuristics)
{
    const char* const offer = "From: office@x.test\r\nMessage-ID: <offer-7@x.test>\r\nSubject: Offer";
    const struct {
        const char* what;
        QByteArray message;
        // The status code must be matched as a whole number group: in "Exchange 14.3.123" a loose
        // search would find 4.3.123 and call the bounce soft, although 5.1.1 follows. Likewise
        // "X-Original-Status: 2.0.0" must not be taken for the Status field, or the failure would
        // look like a delivery.
        BounceType type;
        const char* address;
        // The id of the mail that bounced, from the returned headers or message, In-Reply-To, or
        // headers quoted in the text. The bounce's own Message-ID, an id in the explanation and a
        // Resent-Message-ID do not count. Every None row expects this and the address empty, even
        // if the mail names an original.
        const char* original;
    } cases[] = {
        {"hard", reportReturning("Final-Recipient: rfc822; gone@client.test\r\nAction: failed\r\nStatus: 5.1.1", offer),
         BounceType::Hard, "gone@client.test", "<offer-7@x.test>"},
        {"soft", reportReturning("Final-Recipient: rfc822;full@client.test\r\nAction: failed\r\nStatus: 4.2.2", offer),
         BounceType::Soft, "full@client.test", "<offer-7@x.test>"},
        {"delayed",
         reportReturning("Final-Recipient: rfc822; slow@client.test\r\nAction: delayed\r\nStatus: 4.4.7", offer),
         BounceType::Soft, "slow@client.test", "<offer-7@x.test>"},
        {"failed without a status",
         reportReturning("Original-Recipient: rfc822; <old@client.test>\r\nAction: failed", offer), BounceType::Hard,
         "old@client.test", "<offer-7@x.test>"},
        {"delivered",
         reportReturning("Final-Recipient: rfc822; ok@client.test\r\nAction: delivered\r\nStatus: 2.0.0", offer),
         BounceType::None, "", ""},
        {"a report without the original",
         reportReturning("Final-Recipient: rfc822; gone@client.test\r\nAction: failed\r\nStatus: 5.1.1", nullptr),
         BounceType::Hard, "gone@client.test", ""},
        {"the original whole, its id folded",
         QByteArray(report("Final-Recipient: rfc822; gone@client.test\r\nAction: failed\r\nStatus: 5.1.1"))
             .replace("--r--", "--r\r\nContent-Type: message/rfc822\r\n\r\nFrom: office@x.test\r\nMessage-ID:\r\n "
                               "<offer-8@x.test>\r\n\r\nThe offer.\r\n--r--"),
         BounceType::Hard, "gone@client.test", "<offer-8@x.test>"},
        {"an address in the text only",
         "From: postmaster@old.test\r\nTo: office@x.test\r\nSubject: Undeliverable: Offer\r\n\r\n"
         "Your message to <lost@old.test> could not be delivered: 550 5.1.1 user unknown\r\n",
         BounceType::Hard, "lost@old.test", ""},
        {"non-standard, temporary, answering the original",
         "From: postmaster@old.test\r\nTo: office@x.test\r\nSubject: Mail delivery failed\r\n"
         "In-Reply-To: <offer-9@x.test>\r\n\r\n<busy@old.test>: 451 4.3.0 try again later\r\n",
         BounceType::Soft, "busy@old.test", "<offer-9@x.test>"},
        {"non-standard, quoting the original's headers",
         "From: postmaster@old.test\r\nTo: office@x.test\r\nSubject: failure notice\r\nMessage-ID: <n-1@old.test>\r\n"
         "\r\n<lost@old.test>: 550 5.1.1\r\n--- Below this line is a copy of the message.\r\n\r\n"
         "Message-ID: <offer-10@x.test>\r\nSubject: Offer\r\n",
         BounceType::Hard, "lost@old.test", "<offer-10@x.test>"},
        {"an automatic reply",
         "From: anna@client.test\r\nTo: office@x.test\r\nSubject: Undeliverable? No, out of office\r\n"
         "Auto-Submitted: auto-replied\r\nIn-Reply-To: <offer-7@x.test>\r\n\r\nBack on <monday@client.test>, 4.0.0\r\n",
         BounceType::None, "", ""},
        {"a report its server marks auto-replied",
         QByteArray(report("Final-Recipient: rfc822; gone@client.test\r\nAction: failed\r\nStatus: 5.1.1"))
             .replace("MIME-Version", "Auto-Submitted: auto-replied\r\nMIME-Version"),
         BounceType::Hard, "gone@client.test", ""},
        {"delayed without a status",
         reportReturning("Final-Recipient: rfc822; slow@client.test\r\nAction: delayed", offer), BounceType::Soft,
         "slow@client.test", "<offer-7@x.test>"},
        {"non-standard without a status code",
         "From: postmaster@old.test\r\nTo: office@x.test\r\nSubject: Returned mail: see transcript for details\r\n"
         "\r\nThe mail to <lost@old.test> could not be delivered.\r\n",
         BounceType::Hard, "lost@old.test", ""},
        {"non-standard, marked auto-generated",
         "From: postmaster@old.test\r\nTo: office@x.test\r\nSubject: failure notice\r\n"
         "Auto-Submitted: auto-generated\r\n\r\n<lost@old.test>: 550 5.1.1\r\n",
         BounceType::Hard, "lost@old.test", ""},
        {"non-standard, naming its sender first in other letters and the office in its headers",
         "From: Postmaster@Old.test\r\nTo: Office <office@x.test>\r\nSubject: Undeliverable: Offer\r\n\r\n"
         "<postmaster@old.test> could not deliver your message to <lost@old.test>: 550 5.1.1\r\n",
         BounceType::Hard, "lost@old.test", ""},
        {"an automatic reply, its keyword in capitals",
         "From: anna@client.test\r\nTo: office@x.test\r\nSubject: Undeliverable? No, out of office\r\n"
         "Auto-Submitted: Auto-Replied\r\n\r\nBack on <monday@client.test>, 5.0.0\r\n",
         BounceType::None, "", ""},
        {"a report its mailbox marks read in a Status header, as mbox stores do",
         QByteArray(report("Final-Recipient: rfc822; gone@client.test\r\nAction: failed\r\nStatus: 5.1.1"))
             .replace("MIME-Version", "Status: RO\r\nMIME-Version"),
         BounceType::Hard, "gone@client.test", ""},
        {"failed without a status, its action in capitals",
         reportReturning("Final-Recipient: rfc822; gone@client.test\r\nAction: Failed", offer), BounceType::Hard,
         "gone@client.test", "<offer-7@x.test>"},
        {"non-standard, quoting the original, which names the office after the recipient",
         "From: postmaster@old.test\r\nTo: office@x.test\r\nSubject: failure notice\r\n\r\n"
         "<lost@old.test>: 550 5.1.1\r\n--- Below this line is a copy of the message.\r\n\r\n"
         "From: Office <office@x.test>\r\nMessage-ID: <offer-11@x.test>\r\nSubject: Offer\r\n",
         BounceType::Hard, "lost@old.test", "<offer-11@x.test>"},
        {"non-standard, naming no address",
         "From: postmaster@old.test\r\nTo: office@x.test\r\nSubject: Undeliverable: Offer\r\n\r\n"
         "The message could not be delivered: 550 5.1.1 user unknown\r\n",
         BounceType::None, "", ""},
        {"non-standard in HTML, a tag before the address",
         "From: postmaster@old.test\r\nTo: office@x.test\r\nSubject: Undeliverable: Offer\r\n"
         "Content-Type: text/html\r\n\r\n<p>Your message to <lost@old.test> could not be delivered: 550 5.1.1</p>\r\n",
         BounceType::Hard, "lost@old.test", ""},
        {"non-standard, the server's version before the status",
         "From: postmaster@old.test\r\nTo: office@x.test\r\nSubject: Undeliverable: Offer\r\n\r\n"
         "Remote server (Exchange 14.3.123) said: <lost@old.test> 550 5.1.1 user unknown\r\n",
         BounceType::Hard, "lost@old.test", ""},
        {"its fields named in small letters",
         reportReturning("final-recipient: rfc822; gone@client.test\r\naction: failed\r\nstatus: 5.1.1", offer),
         BounceType::Hard, "gone@client.test", "<offer-7@x.test>"},
        {"a status field's name inside another field's",
         reportReturning("Final-Recipient: rfc822; gone@client.test\r\nAction: failed\r\nX-Original-Status: 2.0.0\r\n"
                         "Status: 5.1.1",
                         offer),
         BounceType::Hard, "gone@client.test", "<offer-7@x.test>"},
        {"the explanation naming another mail's id before the returned headers",
         QByteArray(
             reportReturning("Final-Recipient: rfc822; gone@client.test\r\nAction: failed\r\nStatus: 5.1.1", offer))
             .replace("See below.", "See below.\r\nMessage-ID: <queue-7@mx.test>"),
         BounceType::Hard, "gone@client.test", "<offer-7@x.test>"},
        {"the returned headers naming a resent id before their own",
         reportReturning(
             "Final-Recipient: rfc822; gone@client.test\r\nAction: failed\r\nStatus: 5.1.1",
             "From: office@x.test\r\nResent-Message-ID: <resent-1@x.test>\r\nMessage-ID: <offer-12@x.test>"),
         BounceType::Hard, "gone@client.test", "<offer-12@x.test>"},
        {"an ordinary mail naming an address",
         "From: anna@client.test\r\nTo: office@x.test\r\nSubject: Offer\r\n\r\nWrite to <b@client.test>, 5.1.1\r\n",
         BounceType::None, "", ""},
    };
    for (const auto& c : cases) {
        // Each row goes through the real parser first, so folded headers, HTML bodies and part
        // boundaries are tested along with the judgement.
        const BounceReport r = ClassifyBounce(MimeMessage::Parse(c.message));
        EXPECT_EQ(r.type, c.type) << c.what;
        EXPECT_EQ(r.address, c.address) << c.what;
        EXPECT_EQ(r.originalMessageId, c.original) << c.what;
    }
}

// Each way mail servers word a non-delivery report's subject is read as one; subjects that
// only share a word with them are not.
TEST(ClassifyBounce, NonDeliverySubjectsInTheirKnownWordings)
{
    const struct {
        const char* subject;
        // Sender, body and status code are the same for every row, so the subject alone decides
        // between Hard and None. "Delivery" or "failure" by itself is not enough, as the last two
        // rows show, yet "failure notice" is.
        BounceType type;
    } cases[] = {
        {"Undelivered Mail Returned to Sender", BounceType::Hard},
        {"Delivery Status Notification (Failure)", BounceType::Hard},
        {"Delivery failure: Offer", BounceType::Hard},
        {"failure notice", BounceType::Hard},
        {"Returned mail: see transcript for details", BounceType::Hard},
        {"Mail delivery failed: returning message to sender", BounceType::Hard},
        {"Your message delivery has failed", BounceType::Hard},
        {"Non-Delivery Report: Offer", BounceType::Hard},
        {"Nondelivery notification", BounceType::Hard},
        {"Non delivery of your message", BounceType::Hard},
        {"Your delivery is on its way", BounceType::None},
        {"Failure of the offer's terms", BounceType::None},
    };
    for (const auto& c : cases) {
        // The body names an address and a 5.1.1 code, so a subject that is recognised has all it
        // needs to give Hard.
        const QByteArray message = QByteArray("From: postmaster@old.test\r\nTo: office@x.test\r\nSubject: ") + c.subject
                                   + "\r\n\r\nYour message to <lost@old.test> could not be delivered: 550 5.1.1\r\n";
        const BounceReport r = ClassifyBounce(MimeMessage::Parse(message));
        EXPECT_EQ(r.type, c.type) << c.subject;
        // A mail not taken for a bounce must not report the address its text names.
        EXPECT_EQ(r.address, c.type == BounceType::None ? "" : "lost@old.test") << c.subject;
    }
}

TEST(UidSetText, RunsBecomeRanges)
{
    // The input is unsorted and holds 3 twice. Sorted and without the repeat it is 1, 2, 3, 7, 9,
    // 10: the first three become "1:3", 7 stands alone, and even a run of two is written as a
    // range, "9:10".
    EXPECT_EQ(UidSetText({7, 1, 2, 3, 3, 9, 10}), "1:3,7,9:10");
    // No uids give an empty text, which is not a valid IMAP set, so a caller has to leave out the
    // command in that case.
    EXPECT_EQ(UidSetText({}), "");
}

}  // namespace
}  // namespace zentra::test
