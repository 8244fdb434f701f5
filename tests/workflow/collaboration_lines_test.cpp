// The script lines the chat and the calendar hand to the application's mail procedures
// (their layout, and keys that are no number refused before a line is made), and the HTML
// cells of the chat window, where what users wrote stays text.

#include "workflow/activity/chat_window.h"
#include "workflow/activity/record_views.h"
#include "workflow/calendar_notices.h"
#include "workflow/chat_server.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(CollaborationLines, MailProcedureLinesCarryDigitsOnly)
{
    EXPECT_EQ(MeetingConfirmationLine("700", "", "0", "5", "702"), "call ov_send_conf_mail (700,,,5,702)");
    EXPECT_EQ(MeetingConfirmationLine(" 700", "3", "4", "5", "702 "), "call ov_send_conf_mail (700,3,4,5,702)");
    EXPECT_EQ(ChatMailLine("900", "12", ""), "call ov_send_chat_mail (900, 12,)");
    for (const QString& bad : {QStringLiteral("5)\ncall Terminate("), QStringLiteral("5,6"), QStringLiteral("x")})
        EXPECT_ANY_THROW(MeetingConfirmationLine("700", "", "", bad, "702")) << bad.toStdString();
}

TEST(CollaborationLines, ChatCellsAreHtmlWithTheUsersTextEscaped)
{
    EXPECT_EQ(ChatLineHtml("anna", "15/12/2026", "10:30:00", "Parcel <b>left</b>\ntoday & gone"),
              "<b>anna (15/12/2026, 10:30:00 )<br><br>Parcel &lt;b&gt;left&lt;/b&gt;<br>today &amp; gone<br></b>"
              "<br><br>");
    EXPECT_EQ(ChatHeaderHtml("This Chatting is oppened by", "admin", "Where is it?"),
              "<b><br>This Chatting is oppened by admin<br><br>Where is it?<br></b><br><br>");
}

TEST(CollaborationLines, RecordListsNameOnlyAPlainTableAndANumber)
{
    EXPECT_EQ(HistoryCommand("CUSTOMER", "3"),
              "call OpenFormTop(\"ptBrowse\",\"OV_HISTORY.FM\",\"QRY.DATA\",\"CUSTOMER\",\"3\")");
    EXPECT_EQ(ProcessUpdatesCommand("CUSTOMER", "3", ""),
              "call OpenFormTop(\"ptBrowse\",\"OV_PROCESS_UPDATES.FM\",\"QRY.DATA\",\"CUSTOMER\",\"3\")");
    EXPECT_EQ(ProcessUpdatesCommand("CUSTOMER", "3", "960"),
              "call OpenFormTop(\"ptBrowse\",\"OV_PROOD.FM\",\"QRY.DATA\",960)");
    EXPECT_EQ(HistoryCommand("CUSTOMER\",\"x", "3"), "");
    EXPECT_EQ(ProcessUpdatesCommand("CUSTOMER", "3 OR 1", ""), "");
}

}  // namespace
}  // namespace zentra
