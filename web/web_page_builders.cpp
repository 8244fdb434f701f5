/*
 * Writes the web pages as lines of HTML appended to a list the caller owns, from data that was
 * read beforehand. The menu page walks the item tree recursively, while the form page joins a
 * search script, two header rows, the data rows and a pager. The form page and the live search
 * share one row writer, so the rows a search puts into the table have the same cells as the ones
 * first sent. One test on field names decides which columns appear, and it is applied alike to
 * scripts, headers and cells, which keeps them aligned.
 */
#include "web/web_page_builders.h"

#include <QRegularExpression>

#include <algorithm>

namespace zentra {

namespace {

// Only the opening half of a cell: appendRows adds the escaped value and the closing tag.
const QString kCell = QStringLiteral("              <td width=\"6%\" align=\"left\">");

void appendLibraries(QStringList& lines, const TWebPageAddresses& a)
{
    // jQuery comes before Bootstrap's script, which needs it already loaded when it runs. The
    // versions are part of the path asked for.
    lines
        << QStringLiteral("  <link rel=\"stylesheet\" href=\"%1/bootstrap/3.3.5/css/bootstrap.min.css\">").arg(a.assets)
        << QStringLiteral("  <script src=\"%1/ajax/libs/jquery/1.11.3/jquery.min.js\"></script>").arg(a.assets)
        << QStringLiteral("  <script src=\"%1/bootstrap/3.3.5/js/bootstrap.min.js\"></script>").arg(a.assets);
}

// Keeps the columns whose field can stand as an element id and a script function name. appendRows
// makes the same test, so a column left out here loses its script, its headers and its cells
// together.
std::vector<TWebFormColumn> shownColumns(const TWebFormPage& page)
{
    std::vector<TWebFormColumn> columns;
    for (const TWebFormColumn& column : page.columns)
        if (IsWebFieldName(column.field))
            columns.push_back(column);
    return columns;
}

// Walks the unfiltered columns, because the index is also the place of the value in the row. With
// columns A, B-1 and C, the second is skipped and C still takes value 2; a filtered list would
// give it the value of B-1.
void appendRows(QStringList& lines, const TWebFormPage& page)
{
    int count = 0;
    for (const QStringList& row : page.rows) {
        // The count is compared before it grows, so rows 0 to 19 are written and the twenty-first
        // ends the loop.
        if (count++ == kWebPageRows)
            break;
        lines << QStringLiteral("              <tr>");
        // QStringList::value answers an empty text for a place past the end, so a row shorter than
        // the columns gets empty cells.
        for (std::size_t c = 0; c < page.columns.size(); ++c)
            if (IsWebFieldName(page.columns[c].field))
                lines << kCell + HtmlText(row.value(int(c))) + QStringLiteral("</td>");
        lines << QStringLiteral("              </tr>");
    }
}

// Where the rows shown sit among all, with links to the pages before and after.
void appendPager(QStringList& lines, const TWebFormPage& page)
{
    // The address is relative and replaces the last part of the page's own, so on
    // ".../MAINMENUITEM/7" the link "7?from=20" stays within the same application. The text is
    // written unescaped since it holds entities; pass only literals.
    const auto link = [&](int from, const char* text) {
        return QStringLiteral("<a href=\"%1?from=%2\">%3</a>").arg(page.item).arg(from).arg(QLatin1String(text));
    };
    QStringList parts;
    // A page that starts at 10 links back to 0, not to -10.
    if (page.from > 0)
        parts << link(std::max(0, page.from - kWebPageRows), "&laquo; Previous");
    // The rows are counted from 0 and shown from 1: a start of 20 with 20 rows reads 21 to 40.
    const qsizetype shown = std::min<qsizetype>(qsizetype(page.rows.size()), kWebPageRows);
    parts << (shown == 0 ? QStringLiteral("No rows")
                         : QStringLiteral("Rows %1&ndash;%2").arg(page.from + 1).arg(page.from + shown));
    // The last start offered is kWebPageMaxFrom itself: from 99980 the link goes to 100000, and
    // from there no next page is offered even when rows follow.
    if (page.more && page.from + kWebPageRows <= kWebPageMaxFrom)
        parts << link(page.from + kWebPageRows, "Next &raquo;");
    // The id is what the search script of BuildWebFormPage hides and shows.
    lines << QStringLiteral("<p id=\"pager\">") + parts.join(QStringLiteral(" &nbsp; ")) + QStringLiteral("</p>");
}

}  // namespace

QString HtmlText(const QString& text)
{
    // Qt escapes the angle brackets, the ampersand and the double quote; the single quote is added
    // so that the text can also stand in an attribute in single quotes. It must come second, or
    // the ampersand of its entity would be escaped again.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(u'\'', QLatin1String("&#39;"));
    return escaped;
}

bool IsWebFieldName(const QString& name)
{
    // Compiled once, on the first call, since the test runs for each column of each row written.
    // An empty name fails, as the first character is required.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

// The styles for nested menus are written into the page because Bootstrap 3 has none of its own;
// they open a sub-menu when the pointer is over its entry.
void BuildWebMainMenu(QStringList& lines, const std::vector<TWebMenuItem>& menu, const TWebPageAddresses& addresses)
{
    lines << QStringLiteral("<html>") << QStringLiteral("<Head>") << QStringLiteral("<meta charset=\"utf-8\">")
          << QStringLiteral("<style type=\"text/css\">") << QStringLiteral(".dropdown-submenu{position:relative;}")
          << QStringLiteral(".dropdown-submenu>.dropdown-menu{top:0;left:100%;margin-top:-6px;margin-left:-1px;"
                            "-webkit-border-radius:0 6px 6px 6px;-moz-border-radius:0 6px 6px 6px;"
                            "border-radius:0 6px 6px 6px;}")
          << QStringLiteral(".dropdown-submenu:hover>.dropdown-menu{display:block;}")
          << QStringLiteral(".dropdown-submenu>a:after{display:block;content:\" \";float:right;width:0;height:0;"
                            "border-color:transparent;border-style:solid;border-width:5px 0 5px 5px;"
                            "border-left-color:#cccccc;margin-top:5px;margin-right:-10px;}")
          << QStringLiteral(".dropdown-submenu:hover>a:after{border-left-color:#ffffff;}")
          << QStringLiteral(".dropdown-submenu.pull-left{float:none;}.dropdown-submenu.pull-left>.dropdown-menu"
                            "{left:-100%;margin-left:10px;-webkit-border-radius:6px 0 6px 6px;"
                            "-moz-border-radius:6px 0 6px 6px;border-radius:6px 0 6px 6px;}")
          << QStringLiteral("</style>")
          << QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    appendLibraries(lines, addresses);
    lines << QStringLiteral("</head>") << QStringLiteral("<body>")
          << QStringLiteral("<nav class=\"navbar navbar-default\">")
          << QStringLiteral("<div class=\"collapse navbar-collapse\" id=\"bs-example-navbar-collapse-1\">")
          << QStringLiteral("<ul class=\"nav navbar-nav\">");
    for (const TWebMenuItem& item : menu)
        BuildWebMenuItem(lines, item, 0, addresses);
    lines << QStringLiteral("        </ul>") << QStringLiteral("    </div>") << QStringLiteral("   </nav>")
          << QStringLiteral("</body>") << QStringLiteral("</html>");
}

// An item without sub-items becomes a link or a divider, any other a nested list. The depth, 0 for
// the entries of the bar, only chooses between the forms of markup; each level passes depth + 1 to
// its sub-items.
void BuildWebMenuItem(QStringList& lines, const TWebMenuItem& item, int depth, const TWebPageAddresses& addresses)
{
    const QString caption = HtmlText(item.caption);
    if (item.items.empty()) {
        // The test reads the raw caption, and only for an item without sub-items: a "-" that has
        // some is written as a menu.
        if (item.caption == u"-") {
            lines << QStringLiteral("    <li class=\"divider\"></li>");
            return;
        }
        // Item 7 of SHOP gets a link that ends in "/SHOP/MAINMENUITEM/7", which the page service
        // takes apart again. The caption is joined after the place markers are filled, so a "%1"
        // within it stays text.
        lines << QStringLiteral("    <li><a href=\"%1/%2/MAINMENUITEM/%3\">")
                         .arg(addresses.self, HtmlText(addresses.application))
                         .arg(item.number)
                     + caption + QStringLiteral("</a></li>");
        return;
    }
    if (depth % 2 == 1) {
        lines << QStringLiteral("       <li class=\"dropdown-submenu\">")
              << QStringLiteral("       <a href=\"#\">") + caption + QStringLiteral("</a>")
              << QStringLiteral("         <ul class=\"dropdown-menu\">");
        for (const TWebMenuItem& sub : item.items)
            BuildWebMenuItem(lines, sub, depth + 1, addresses);
        lines << QStringLiteral("  </ul>") << QStringLiteral("   </li>");
        return;
    }
    lines << QStringLiteral("  <li class=\"dropdown-submenu\">");
    if (depth == 0)
        lines << QStringLiteral("    <a tabindex=\"-1\" href=\"#\">") + caption + QStringLiteral("</a>");
    else
        lines << QStringLiteral("    <li><a href=\"#\">") + caption + QStringLiteral("</a></li>");
    lines << QStringLiteral("               <ul class=\"dropdown-menu\">");
    for (const TWebMenuItem& sub : item.items)
        BuildWebMenuItem(lines, sub, depth + 1, addresses);
    lines << QStringLiteral("  </ul>");
}

// The caller must set page.item first: both the search script and the pager put it in their
// addresses.
void BuildWebFormPage(QStringList& lines, const TWebFormPage& page, const TWebPageAddresses& addresses)
{
    const std::vector<TWebFormColumn> columns = shownColumns(page);
    lines << QStringLiteral("<!DOCTYPE HTML>") << QStringLiteral("<html>") << QStringLiteral("<head>")
          << QStringLiteral("  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    appendLibraries(lines, addresses);
    // The browser's tab and history name the page by the form's title.
    lines << QStringLiteral("<meta charset=\"utf-8\">")
          << QStringLiteral("<title>") + HtmlText(page.title) + QStringLiteral("</title>")
          << QStringLiteral("<link rel=\"stylesheet\" href=\"%1/zentraweb/stylesheet.css\">").arg(addresses.assets)
          << QStringLiteral("<script>") << QStringLiteral("$(document).ready(function(){");
    // For the field NAME on item 7, Enter (key code 13) in the input "NAME" calls NAME(), which
    // asks for "SEARCHFIELD/NAME/7" relative to the page, with the typed text as "title". The
    // answer replaces the table's body. The names go into the script unescaped, which is why only
    // identifiers pass shownColumns.
    for (const TWebFormColumn& column : columns) {
        const QString& f = column.field;
        lines << QStringLiteral(" $('#%1').keyup(function(e) {").arg(f)
              << QStringLiteral("             if(e.keyCode == 13) {") << QStringLiteral("                %1();").arg(f)
              << QStringLiteral("              }") << QStringLiteral("          });")
              << QStringLiteral("         function %1(){").arg(f)
              << QStringLiteral("              var title=$('#%1').val();").arg(f)
              << QStringLiteral("                 $.ajax({") << QStringLiteral("                    type:\"get\",")
              << QStringLiteral("                    url:\"SEARCHFIELD/%1/%2\",").arg(f).arg(page.item)
              << QStringLiteral("                    data:{title:title},")
              << QStringLiteral("                    success:function(data){")
              << QStringLiteral("                       $('table#resultTable tbody').html(data);")
              // The pages of all rows do not apply to the matches; an empty search shows them again.
              << QStringLiteral("                       $('#pager').toggle(title==\"\");")
              << QStringLiteral("                     }") << QStringLiteral("                  });")
              << QStringLiteral(" }");
    }
    lines << QStringLiteral("});") << QStringLiteral("</script>") << QStringLiteral("</head>")
          << QStringLiteral("<body>")
          << QStringLiteral("<p style=\"color:#ffa069; font-size:35px; \">") + HtmlText(page.title)
                 + QStringLiteral("</p>")
          << QStringLiteral("<table id=\"resultTable\" class=\"table table-striped\">")
          << QStringLiteral("          <thead>") << QStringLiteral("            <tr>");
    // The ids of this first header row are what the scripts above look up; the captions follow in
    // a row of their own, so they stay readable once something is typed over the placeholder.
    for (const TWebFormColumn& column : columns)
        lines << QStringLiteral("              <th width=\"6%\" align=\"left\"><input type=\"text\" id=\"%1\" "
                                "placeholder=\"%2\"/></th>")
                     .arg(column.field, HtmlText(column.caption));
    lines << QStringLiteral("            </tr>") << QStringLiteral("            <tr>");
    for (const TWebFormColumn& column : columns)
        lines << QStringLiteral("              <th width=\"6%\" align=\"left\">") + HtmlText(column.caption)
                     + QStringLiteral("</th>");
    lines << QStringLiteral("          </thead>") << QStringLiteral("          <tbody>");
    appendRows(lines, page);
    lines << QStringLiteral("          </tbody>") << QStringLiteral("</table>");
    appendPager(lines, page);
    lines << QStringLiteral("</body>") << QStringLiteral("</html>");
}

// Writes bare rows without a table or body tag, as the script puts them inside the body already on
// the page. With no matches nothing is appended and the table empties.
void BuildWebSearchRows(QStringList& lines, const TWebFormPage& page)
{
    appendRows(lines, page);
}

}  // namespace zentra
