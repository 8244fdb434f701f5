#pragma once
// The HTML of the application's web pages, as lists of lines: the main menu as a drop-down
// navigation bar, the page of a form reached from a menu item (a title, a search row and a
// table of up to 20 rows) and the rows that replace the table's body after a live search.
// The builders only write: what the pages show is read by web_page_data.h.
//
// Every text from the application's data or from the request is HTML-escaped; field
// names, which also name elements and script functions, must be plain identifiers (a
// column with any other name is left out of the page).

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

struct TWebMenuItem {
    int number = 0;  // names the item in the links for the life of the process
    QString caption;
    QString command;  // script lines
    std::vector<TWebMenuItem> items;
};

struct TWebFormColumn {
    QString field;
    QString caption;
};

struct TWebFormPage {
    int item = 0;  // the menu item the page was reached from; its search asks for it
    QString title;
    std::vector<TWebFormColumn> columns;
    std::vector<QStringList> rows;  // each row's values in column order
    int from = 0;                   // the place of the first row among all (0 the first)
    bool more = false;              // rows follow the last one shown
};

// Where the pages point: the daemon itself ("http://127.0.0.1:8092"), the host of the
// script libraries and style sheets, and the application named in the request.
struct TWebPageAddresses {
    QString self;
    QString assets;
    QString application;
};

// At most this many rows fill a form page's table and a live search's answer.
inline constexpr int kWebPageRows = 20;
// The farthest row a page may start at: every page reads the rows before its own.
inline constexpr int kWebPageMaxFrom = 100000;

QString HtmlText(const QString& text);
// Letters, digits and "_", not starting with a digit.
bool IsWebFieldName(const QString& name);

void BuildWebMainMenu(QStringList& lines, const std::vector<TWebMenuItem>& menu, const TWebPageAddresses& addresses);
void BuildWebMenuItem(QStringList& lines, const TWebMenuItem& item, int depth, const TWebPageAddresses& addresses);
void BuildWebFormPage(QStringList& lines, const TWebFormPage& page, const TWebPageAddresses& addresses);
void BuildWebSearchRows(QStringList& lines, const TWebFormPage& page);

}  // namespace zentra
