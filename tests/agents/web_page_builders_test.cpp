// The HTML of the web pages: the menu's nesting lines, the form page's search row, header
// rows and its 20-row table, the live search's rows, and every text of the data written
// as text.

#include "web/web_page_builders.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

const TWebPageAddresses kAddresses{QStringLiteral("http://127.0.0.1:8092"), QStringLiteral("http://127.0.0.1:8092"),
                                   QStringLiteral("DEMO")};

// Adds up the occurrences inside each line, so a line that holds the text twice counts as two. A
// text broken over two lines is not found.
int count(const QStringList& lines, const QString& part)
{
    int n = 0;
    for (const QString& line : lines)
        n += int(line.count(part));
    return n;
}

TEST(WebPageBuilders, MenuItemsNestAsTheNavigationBarExpects)
{
    // Each entry is number, caption, command and sub-items. The entries with number 0 get no
    // numbered link: "Reports" and "Sales" open sub-menus and "-" becomes a divider, while 1 and 7
    // reappear in the links' addresses.
    const std::vector<TWebMenuItem> menu = {
        {1, QStringLiteral("Πελάτες"), {}, {}},
        {0,
         QStringLiteral("Reports"),
         {},
         {{0, QStringLiteral("-"), {}, {}},
          {0, QStringLiteral("Sales"), {}, {{7, QStringLiteral("By month"), {}, {}}}}}},
    };
    QStringList lines;
    BuildWebMainMenu(lines, menu, kAddresses);
    // Compared as exact strings, leading spaces included. The markup depends on the depth:
    // "Reports" at the top and "Sales" one level down open their lists with different lines, and
    // each list has to be closed again in reverse order.
    const QStringList expected = {
        QStringLiteral("<ul class=\"nav navbar-nav\">"),
        QStringLiteral("    <li><a href=\"http://127.0.0.1:8092/DEMO/MAINMENUITEM/1\">Πελάτες</a></li>"),
        QStringLiteral("  <li class=\"dropdown-submenu\">"),
        QStringLiteral("    <a tabindex=\"-1\" href=\"#\">Reports</a>"),
        QStringLiteral("               <ul class=\"dropdown-menu\">"),
        QStringLiteral("    <li class=\"divider\"></li>"),
        QStringLiteral("       <li class=\"dropdown-submenu\">"),
        QStringLiteral("       <a href=\"#\">Sales</a>"),
        QStringLiteral("         <ul class=\"dropdown-menu\">"),
        QStringLiteral("    <li><a href=\"http://127.0.0.1:8092/DEMO/MAINMENUITEM/7\">By month</a></li>"),
        QStringLiteral("  </ul>"),
        QStringLiteral("   </li>"),
        QStringLiteral("  </ul>"),
        QStringLiteral("        </ul>"),
        QStringLiteral("    </div>"),
        QStringLiteral("   </nav>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    // The head of the page is skipped by looking for the first menu line as a whole line. A result
    // of -1 would make the comparison below meaningless, so the test stops there; mid() then takes
    // everything to the end, so nothing may follow the closing html tag.
    const int from = int(lines.indexOf(expected.first()));
    ASSERT_GE(from, 0);
    EXPECT_EQ(lines.mid(from), expected);
    EXPECT_EQ(lines.first(), QStringLiteral("<html>"));
    EXPECT_TRUE(lines.contains(QStringLiteral("<meta charset=\"utf-8\">")));
}

TEST(WebPageBuilders, AFormPageHasASearchRowCaptionsAndAtMost20Rows)
{
    TWebFormPage page;
    page.item = 4;
    page.title = QStringLiteral("Customers");
    // The fourth name holds a quote, a bracket and a semicolon, which would break out of the id
    // and the script a column name is written into. Such a column is expected to vanish together
    // with its cells.
    page.columns = {{QStringLiteral("CODE"), QStringLiteral("Code")},
                    {QStringLiteral("NAME"), QStringLiteral("Name")},
                    {QStringLiteral("CITY"), QStringLiteral("City")},
                    {QStringLiteral("BAD NAME');x('"), QStringLiteral("Not shown")}};
    // Five rows more than one page shows. The last cell of each belongs to the column that is left
    // out, so "hidden" must not turn up anywhere.
    for (int i = 0; i < 25; ++i)
        page.rows.push_back(
            {QString::number(i), QStringLiteral("Name %1").arg(i), QStringLiteral("Athens"), QStringLiteral("hidden")});
    QStringList lines;
    BuildWebFormPage(lines, page, kAddresses);
    EXPECT_EQ(count(lines, QStringLiteral("<input type=\"text\" id=")), 3);
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "              <th width=\"6%\" align=\"left\"><input type=\"text\" id=\"NAME\" placeholder=\"Name\"/></th>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("              <th width=\"6%\" align=\"left\">City</th>")));
    EXPECT_EQ(count(lines, QStringLiteral("              <tr>")), 20);
    // 20 rows of 3 shown columns make 60 cells. Rows are numbered from 0, so "Name 19" below is
    // the twentieth and last one.
    EXPECT_EQ(count(lines, QStringLiteral("<td ")), 60);
    EXPECT_TRUE(lines.contains(QStringLiteral("              <td width=\"6%\" align=\"left\">Name 19</td>")));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("hidden")));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("BAD NAME")));
    // Enter in a column's search box asks for that column's rows of this item.
    EXPECT_TRUE(lines.contains(QStringLiteral("                    url:\"SEARCHFIELD/CITY/4\",")));
    EXPECT_TRUE(lines.contains(QStringLiteral("<p style=\"color:#ffa069; font-size:35px; \">Customers</p>")));
    // The browser's tab names the form, not the page's technique.
    EXPECT_TRUE(lines.contains(QStringLiteral("<title>Customers</title>")));
    // The rows' place among all, and the next page's link; jQuery loaded once.
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{QStringLiteral("          </tbody>"), QStringLiteral("</table>"),
                           QStringLiteral("<p id=\"pager\">Rows 1&ndash;20</p>"), QStringLiteral("</body>"),
                           QStringLiteral("</html>")}));
    EXPECT_EQ(count(lines, QStringLiteral("jquery.min.js")), 1);
    // With from at 20 the label starts at 20 + 1 = 21 and ends at 20 + 20 = 40; Previous goes to
    // 20 - 20 = 0 and Next to 20 + 20 = 40.
    page.from = 20;
    page.more = true;
    lines.clear();
    BuildWebFormPage(lines, page, kAddresses);
    EXPECT_TRUE(lines.contains(QStringLiteral("<p id=\"pager\"><a href=\"4?from=0\">&laquo; Previous</a> &nbsp; "
                                              "Rows 21&ndash;40 &nbsp; <a href=\"4?from=40\">Next &raquo;</a></p>")));
}

TEST(WebPageBuilders, TextsOfTheDataAreShownAsText)
{
    // Holds the five characters that HTML gives a meaning: both angle brackets, the single and the
    // double quote, and the ampersand. The next line is the same text with each of them escaped.
    const QString hostile = QStringLiteral("<script>alert('x')</script>\"&");
    const QString shown = QStringLiteral("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&quot;&amp;");
    TWebFormPage page;
    page.title = hostile;
    page.columns = {{QStringLiteral("NAME"), hostile}};
    page.rows = {{hostile}};
    QStringList form, rows, menu;
    BuildWebFormPage(form, page, kAddresses);
    BuildWebSearchRows(rows, page);
    // The text stands in a link's caption, in a sub-menu's caption and in the application's name,
    // which goes into the links' addresses.
    BuildWebMainMenu(menu, {{3, hostile, {}, {}}, {0, hostile, {}, {{4, QStringLiteral("x"), {}, {}}}}},
                     TWebPageAddresses{kAddresses.self, kAddresses.assets, hostile});
    for (const QStringList* lines : {&form, &rows, &menu}) {
        const QString all = lines->join(u'\n');
        EXPECT_FALSE(all.contains(QStringLiteral("<script>alert"))) << all.toStdString();
        EXPECT_TRUE(all.contains(shown)) << all.toStdString();
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("              <tr>"),
                                 QStringLiteral("              <td width=\"6%\" align=\"left\">") + shown
                                     + QStringLiteral("</td>"),
                                 QStringLiteral("              </tr>")}));
}

}  // namespace
}  // namespace zentra::test
