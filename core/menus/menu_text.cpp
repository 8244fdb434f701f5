/*
 * Turns menu text into menu nodes and back. The reader takes the lines strictly forward, with one
 * recursive call for each "popup"; the calls share a single line position, so a parent level
 * resumes right after its sub-level's end line. A problem text set at one depth stops the levels
 * above it too. The writer puts each caption before its attributes because the reader applies an
 * attribute to the latest item of its level.
 */
#include "core/menus/menu_text.h"

namespace zentra {

namespace {

// Hostile texts cannot nest deeper than this; the reading stops there.
constexpr int kMaxMenuTextDepth = 64;

const QStringList& attributeWords()
{
    static const QStringList words{"call", "php", "vbs", "js", "key", "visible", "toolbar", "//", "bitmap"};
    return words;
}

QString stripLeadingBlanks(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i) == u' ')
        ++i;
    return line.mid(i);
}

// Decides between caption and attribute: a line holding one of the words at any place is not a
// caption, and attribute() then ignores it unless the word stands where it expects it.
bool holdsAttributeWord(const QString& line)
{
    for (const QString& word : attributeWords())
        if (line.contains(word))
            return true;
    return false;
}

class Reader {
public:
    explicit Reader(const QStringList& lines) : m_lines(lines) {}

    // Reads one level from m_index on; a sub-level returns after its end line.
    void level(std::vector<MenuNode>& items, int depth)
    {
        const bool sub = depth > 0;
        // The item attribute lines act on: the last one made at this level.
        qsizetype last = -1;
        while (m_index < m_lines.size() && m_problem.isEmpty()) {
            // The position moves on before the line is examined, so a sub-level opened below
            // starts with the line after "popup".
            const QString line = stripLeadingBlanks(m_lines.at(m_index++));
            if (line.isEmpty())
                continue;
            // Tested before the end and caption tests, so a line with "popup" at any place opens a
            // level.
            if (line.contains(u"popup")) {
                // The top level has depth 0, so 64 nested levels are read and the 65th "popup"
                // stops the reading.
                if (depth + 1 > kMaxMenuTextDepth) {
                    m_problem = QStringLiteral("menu text nested deeper than %1 levels").arg(kMaxMenuTextDepth);
                    return;
                }
                // A level opened before any item of its own level has no parent: its items
                // are read past and dropped.
                MenuNode orphan;
                // The reference into items stays valid during the call, since the sub-level adds
                // only to the child list and never to items itself.
                level(last >= 0 ? items[size_t(last)].Children : orphan.Children, depth + 1);
                continue;
            }
            // Only a sub-level can be closed; at the top level the same line goes on to the
            // caption test.
            if (sub && (line.contains(u" end") || line.startsWith(u"end")))
                return;
            if (!holdsAttributeWord(line)) {
                MenuNode node;
                node.Caption = line;
                items.push_back(std::move(node));
                last = qsizetype(items.size()) - 1;
                continue;
            }
            // Before the first item of a level there is nothing to act on. The leading "toolbar"
            // line of WriteMenuText is skipped here as well.
            if (last < 0)
                continue;
            attribute(items[size_t(last)], line, sub);
        }
    }

    QString m_problem;

private:
    void attribute(MenuNode& item, const QString& line, bool sub)
    {
        if (line.startsWith(u"call") || line.startsWith(u"vbs") || line.startsWith(u"js") || line.startsWith(u"php")) {
            // The whole line is kept, its leading word included; a later command line of the same
            // item replaces it.
            item.Command = line;
        } else if (line.startsWith(u"key")) {
            // "key Ctrl+S" loses its first three characters, then the blank, and leaves "Ctrl+S".
            item.ShortcutText = stripLeadingBlanks(line.mid(3)).left(kMaxShortcutText);
        } else if (line.indexOf(u"visible") == 0 || line.indexOf(u"visible") == 1) {
            // One character may stand before the word. Only a line with "False" hides the item;
            // other "visible" lines show it.
            item.Visible = !line.contains(u"False");
        } else if (line.startsWith(u"//")) {
            if (item.Notes.size() >= kMaxMenuNotes) {
                m_problem =
                    QStringLiteral("the item \"%1\" has more than %2 note lines").arg(item.Caption).arg(kMaxMenuNotes);
                return;
            }
            item.Notes.append(line.mid(2));
        } else if (line.startsWith(u"toolbar")) {
            if (sub)
                item.Toolbar = 1;
        } else if (line.startsWith(u"bitmap")) {
            item.Bitmap = stripLeadingBlanks(line.mid(7));
        }
    }

    const QStringList& m_lines;
    // Shared by all levels of the recursion; it only grows.
    qsizetype m_index = 0;
};

// Writes only what differs from a new node's defaults, so a plain item is a single caption line.
// The indent is for people: the reader strips leading blanks.
void writeItem(const MenuNode& item, const QString& indent, QStringList& out)
{
    out << indent + item.Caption;
    if (!item.Command.isEmpty())
        out << indent + item.Command;
    if (!item.ShortcutText.isEmpty())
        out << indent + QStringLiteral("key ") + item.ShortcutText;
    if (!item.Visible)
        out << indent + QStringLiteral("visible False");
    if (!item.Bitmap.isEmpty())
        out << indent + QStringLiteral("bitmap ") + item.Bitmap;
    if (item.Toolbar)
        out << indent + QStringLiteral("toolbar");
    for (const QString& note : item.Notes)
        out << indent + QStringLiteral("//") + note;
    if (item.Children.empty())
        return;
    out << indent + QStringLiteral("popup");
    const QString inner = indent + QStringLiteral("     ");
    for (const MenuNode& child : item.Children)
        writeItem(child, inner, out);
    out << indent + QStringLiteral("end");
}

}  // namespace

MenuTextResult ParseMenuText(const QStringList& lines)
{
    MenuTextResult result;
    Reader reader(lines);
    reader.level(result.Items, 0);
    result.Problem = reader.m_problem;
    return result;
}

QStringList WriteMenuText(const MenuTree& menu)
{
    QStringList out;
    if (menu.Toolbar)
        out << QStringLiteral("toolbar");
    for (const MenuNode& item : menu.Items)
        writeItem(item, QString(), out);
    return out;
}

}  // namespace zentra
