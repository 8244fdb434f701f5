// The script lines the chat and the calendar hand to the application's mail procedures
// (their layout, and keys that are no number refused before a line is made), and the HTML
// cells of the chat window, where what users wrote stays text.

#include "controls/html_cells.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "tests/support/test_support.h"
#include "workflow/activity/chat_window.h"
#include "workflow/activity/record_views.h"
#include "workflow/calendar_notices.h"
#include "workflow/chat_server.h"

#include <QFontMetrics>
#include <QImage>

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

// The right end of the ink of each text line in a strip of the picture, top to bottom.
QList<int> inkLineEnds(const QImage& image, const QRect& strip)
{
    QList<int> ends;
    bool inLine = false;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        int right = -1;
        for (int x = strip.left(); x <= strip.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                right = x;
        if (right >= 0 && !inLine)
            ends << right;
        else if (right >= 0)
            ends.last() = std::max(ends.last(), right);
        inLine = right >= 0;
    }
    return ends;
}

TEST(CollaborationLines, AChatCellShowsItsFormattingAndTheUsersTagsAsWritten)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 600, 140);
    auto* grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetAlign(alClient);
    grid->SetColCount(1);
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    grid->SetRowCount(1);
    grid->SetColWidths(0, 580);
    grid->SetRowHeights(0, 120);
    DrawCellsAsHtml(grid);
    const QString text = QStringLiteral("<i>ok</i>");
    grid->SetCells(0, 0, ChatLineHtml("anna", "15/12/2026", "10:30:00", text));
    const QImage image = form.RenderImage();
    image.save(test::outputFolder() + QStringLiteral("/chat_cell.png"));

    // The author's line is bold and ends where its words end (no "<b>" before it, no
    // "<br>" after it); the user's own tags are letters of the next line.
    const TRect cell = grid->CellRect(0, 0);
    const QList<int> ends = inkLineEnds(image, QRect(cell.Left, cell.Top, cell.Width() - 1, cell.Height() - 1));
    ASSERT_EQ(ends.size(), 2) << "the cell shows two lines of text";
    QFont bold = grid->Font()->ToQFont();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int left = cell.Left + 2;
    EXPECT_NEAR(ends[0] - left, metrics.horizontalAdvance(QStringLiteral("anna (15/12/2026, 10:30:00 )")), 4);
    EXPECT_NEAR(ends[1] - left, metrics.horizontalAdvance(text), 4);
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
