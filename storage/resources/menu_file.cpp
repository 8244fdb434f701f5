/*
 * Reads and writes a menu tree as a stream of tagged records, where a zero tag closes an item or
 * the file. Nesting is by recursion: a count record is followed by that many items, each with its
 * own end tag. The stream position is the state all reading steps share, and each step must leave
 * it at the start of the next tag. An error while reading is kept as text in Problem, next to the
 * items read so far.
 */
#include "storage/resources/menu_file.h"

#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

namespace zentra {

namespace {

// Tags inside an item. The file level has its own numbering, in which 1 is the item count and 2
// the toolbar flag.
enum ItemTag : quint16 {
    tagCommand = 1,
    tagCaption = 2,
    tagSubItems = 3,
    tagShortcut = 4,
    tagBitmap = 5,
    tagToolbar = 6,
    tagNote = 7,
    tagVisible = 10,
    tagSmallImage = 20,
    tagLargeImage = 21,
    tagFiles = 22,
    tagReports = 23,
};

class ItemReader {
public:
    explicit ItemReader(TRes& res) : m_res(res) {}

    // One item record up to and including its end word.
    void item(MenuNode& node, int depth)
    {
        // Top-level items have depth 1. The limit bounds the recursion, so a deeply nested file
        // raises an error before it can use up the call stack.
        if (depth > kMaxResNesting)
            throw EReadError(QStringLiteral("menu items nested deeper than %1 levels").arg(kMaxResNesting));
        for (;;) {
            const quint16 tag = m_res.ReadWord();
            if (tag == 0)
                return;
            const qint32 size = m_res.ReadLongint();
            // Checked before the data is read: with 10 bytes left, a size of 10 passes and 11
            // raises.
            if (size < 0 || size > m_res.Size() - m_res.Position())
                throw EReadError(QStringLiteral("a record of %1 bytes runs past the end of the file").arg(size));
            // Simple records finish by jumping here, so an unknown tag or a record longer than its
            // value still leaves the stream at the next tag.
            const qint64 end = m_res.Position() + size;
            switch (tag) {
            case tagCommand: node.Command = m_res.ReadString(size); break;
            case tagCaption: node.Caption = m_res.ReadString(size); break;
            case tagShortcut: node.ShortcutText = m_res.ReadString(size).left(kMaxShortcutText); break;
            case tagBitmap: node.Bitmap = m_res.ReadString(size); break;
            case tagToolbar: node.Toolbar = value(end); break;
            case tagNote: note(node, m_res.ReadString(size)); break;
            case tagVisible: node.Visible = byte(end) != 0; break;
            case tagSmallImage: node.SmallImage = value(end); break;
            case tagLargeImage: node.LargeImage = value(end); break;
            case tagFiles: node.Files = byte(end) != 0; break;
            case tagReports: node.Reports = byte(end) != 0; break;
            case tagSubItems: {
                const qint32 count = value(end);
                m_res.SetPosition(end);
                notesAfterCount(node);
                for (qint32 i = 0; i < count; ++i) {
                    // Added before it is read, so a child that fails halfway stays in the tree
                    // with what it has. The reference holds during the recursion, which only grows
                    // the child's own list.
                    node.Children.emplace_back();
                    item(node.Children.back(), depth + 1);
                }
                // The children have moved the stream past `end`; the SetPosition below would send
                // it back to the first of them.
                continue;
            }
            default: break;
            }
            m_res.SetPosition(end);
        }
    }

private:
    // Reads four bytes when the record has them, else one byte, else 0. A number stored in a
    // 1-byte record is thus accepted, and of a 2-byte record only the first byte counts.
    qint32 value(qint64 end) { return end - m_res.Position() >= 4 ? m_res.ReadLongint() : qint32(byte(end)); }
    quint8 byte(qint64 end) { return end > m_res.Position() ? m_res.ReadByte() : 0; }

    void note(MenuNode& node, const QString& text)
    {
        if (node.Notes.size() >= kMaxMenuNotes)
            throw EReadError(
                QStringLiteral("the item \"%1\" has more than %2 note lines").arg(node.Caption).arg(kMaxMenuNotes));
        node.Notes.append(text);
    }

    // Files written with the notes after the sub-item count: they belong to this item,
    // not to its first sub-item.
    void notesAfterCount(MenuNode& node)
    {
        // Six bytes are the head of a record, a 2-byte tag and a 4-byte size.
        while (m_res.Size() - m_res.Position() >= 6) {
            const qint64 at = m_res.Position();
            if (m_res.ReadWord() != tagNote) {
                // The word belongs to the first sub-item or to this item's next record, so it is
                // put back for the normal loop.
                m_res.SetPosition(at);
                return;
            }
            const qint32 size = m_res.ReadLongint();
            if (size < 0 || size > m_res.Size() - m_res.Position())
                throw EReadError(QStringLiteral("a record of %1 bytes runs past the end of the file").arg(size));
            note(node, m_res.ReadString(size));
        }
    }

    TRes& m_res;
};

void writeItem(TRes& res, const MenuNode& node)
{
    // The caption has to come before the notes: a sub-item that began with a note would lose it to
    // its parent in notesAfterCount.
    res.WriteString(tagCaption, node.Caption);
    res.WriteByte(tagVisible, node.Visible ? 1 : 0);
    res.WriteString(tagBitmap, node.Bitmap);
    res.WriteInt(tagToolbar, node.Toolbar);
    res.WriteString(tagCommand, node.Command);
    res.WriteString(tagShortcut, node.ShortcutText.left(kMaxShortcutText));
    res.WriteInt(tagSmallImage, node.SmallImage);
    res.WriteInt(tagLargeImage, node.LargeImage);
    res.WriteByte(tagFiles, node.Files ? 1 : 0);
    res.WriteByte(tagReports, node.Reports ? 1 : 0);
    // Lines beyond the limit are dropped, because the reader raises on an item that has more.
    for (const QString& line : node.Notes.mid(0, kMaxMenuNotes))
        res.WriteString(tagNote, line);
    res.WriteInt(tagSubItems, qint32(node.Children.size()));
    for (const MenuNode& child : node.Children)
        writeItem(res, child);
    res.WriteEndTag();
}

}  // namespace

MenuFileContent ReadMenuFile(TRes& res)
{
    MenuFileContent content;
    std::vector<MenuNode>& items = content.Menu.Items;
    try {
        res.SetPosition(0);
        const quint8 version = res.ReadVersionByte();
        res.Version = version;
        const quint16 kind = res.ReadKindWord();
        if (kind != kMenuFileKind)
            throw EReadError(QStringLiteral("kind %1 is not a menu file's").arg(kind));
        ItemReader reader(res);
        for (;;) {
            const quint16 tag = res.ReadWord();
            if (tag == 0)
                break;
            const qint32 size = res.ReadLongint();
            if (size < 0 || size > res.Size() - res.Position())
                throw EReadError(QStringLiteral("a record of %1 bytes runs past the end of the file").arg(size));
            const qint64 end = res.Position() + size;
            if (tag == 1) {
                // A count record shorter than 4 bytes stands for no items, and so does a negative
                // count.
                const qint32 count = size >= 4 ? res.ReadLongint() : 0;
                res.SetPosition(end);
                for (qint32 i = 0; i < count; ++i) {
                    items.emplace_back();
                    reader.item(items.back(), 1);
                }
                continue;
            }
            res.SetPosition(end);  // tag 2, the toolbar flag, is 1 whatever it held
        }
    } catch (...) {
        // The items read up to the error stay in the result, and the last one may be incomplete.
        content.Problem = CurrentExceptionMessage();
    }
    content.Menu.Toolbar = 1;
    return content;
}

MenuFileContent ReadMenuFile(const QByteArray& bytes)
{
    TRes res(bytes);
    return ReadMenuFile(res);
}

void WriteMenuFile(TRes& res, const MenuTree& menu)
{
    res.WriteVersionByte(2);
    res.WriteKindWord(kMenuFileKind);
    // The toolbar record goes before the count, because the reader expects the items right after
    // the count record.
    res.WriteInt(2, menu.Toolbar);
    res.WriteInt(1, qint32(menu.Items.size()));
    for (const MenuNode& item : menu.Items)
        writeItem(res, item);
    res.WriteEndTag();
}

QByteArray MenuFileBytes(const MenuTree& menu)
{
    TRes res;
    WriteMenuFile(res, menu);
    return res.Memory();
}

}  // namespace zentra
