// The texts the mail windows make of a stored mail: answer and forward subjects, the quoted
// head (values escaped: they come from outside) and its place after the opening body tag.

#include "mail/windows/mail_window_texts.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(MailWindowTexts, AnswersAndForwardsPrefixTheSubjectWithoutABlank)
{
    EXPECT_EQ(AnswerSubject("Offer"), "RE:Offer");
    EXPECT_EQ(ForwardSubject("Offer"), "FW:Offer");
    EXPECT_EQ(AnswerSubject(""), "RE:");
}

TEST(MailWindowTexts, TheQuotedHeadEscapesWhatTheMailSays)
{
    EXPECT_EQ(QuotedMailHead("Anna <anna@client.test>", "Tue, 15 Dec 2026", "box1@example.test", "A & B"),
              "<P></P><P>From: Anna &lt;anna@client.test&gt;</P><P>Sent: Tue, 15 Dec 2026</P>"
              "<P>To: box1@example.test</P><P>Subject: A &amp; B</P>");
}

TEST(MailWindowTexts, TheHeadGoesRightAfterTheOpeningBodyTag)
{
    const struct {
        const char* page;
        const char* expected;
    } cases[] = {
        {"<html><body><p>x</p></body></html>", "<html><body>[H]<p>x</p></body></html>"},
        {"<HTML><BODY bgcolor=\"#fff\"><p>x</p>", "<HTML><BODY bgcolor=\"#fff\">[H]<p>x</p>"},
        {"<html><bodyguard/><body>x", "<html><bodyguard/><body>[H]x"},
        {"<p>no body tag</p>", "[H]<p>no body tag</p>"},
        {"", "[H]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InsertAfterBodyStart(c.page, "[H]"), c.expected) << c.page;
}

TEST(MailWindowTexts, APlainTextBecomesAnEscapedPageKeepingItsLines)
{
    EXPECT_EQ(PlainTextPage("a < b\r\nc"), "<html><body>a &lt; b<br>c</body></html>");
}

}  // namespace
}  // namespace zentra
