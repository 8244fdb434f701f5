/*
 * Implements the text list behind memo lines and list items. Texts and their objects sit in two
 * parallel containers, so an operation that inserts, removes or reorders entries must treat both
 * alike. Changes to the texts end in changed(), which calls OnChange at once or, between
 * BeginUpdate and EndUpdate, remembers that a call is due. Whole-text input runs from SetText
 * through SetList, and the property text form at the top uses the same path.
 */
#include "platform/ui/strings.h"

#include <algorithm>
#include <numeric>

namespace zentra {

// A property holding lines reads and writes as their whole text, through the list it holds.
const TPropTextForm kLinesText{[](const TObject* obj, const TPropInfo& prop) {
                                   auto* lines = dynamic_cast<TStrings*>(prop.get(obj).value<TObject*>());
                                   // Reading a property without a list yields an empty text, while
                                   // writing one throws, because there is nowhere to put the
                                   // lines.
                                   return lines ? lines->Text() : QString();
                               },
                               [](TObject* obj, const TPropInfo& prop, const QString& text) {
                                   auto* lines = dynamic_cast<TStrings*>(prop.get(obj).value<TObject*>());
                                   if (!lines)
                                       throw EPropertyError(
                                           QStringLiteral("Property %1 holds no lines").arg(prop.name));
                                   lines->SetText(text);
                               }};

const TClassInfo* TStrings::StaticClassInfo()
{
    // Built on the first call; the static local makes later calls return the same class info.
    static const TClassInfo* info = DefineClass<TStrings, TPersistent>("TStrings", [](PropBuilder<TStrings>& b) {
        b.TextForm(kLinesText).IntRO("Count", &TStrings::Count).Str("Text", &TStrings::Text, &TStrings::SetText);
    });
    return info;
}

const TClassInfo* TStringList::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TStringList, TStrings>(
        "TStringList", [](PropBuilder<TStringList>& b) { b.Bool("Sorted", &TStrings::Sorted, &TStrings::SetSorted); });
    return info;
}

void TStrings::Assign(const TPersistent* source)
{
    if (auto* s = dynamic_cast<const TStrings*>(source)) {
        m_list = s->m_list;
        m_objects = s->m_objects;
        // The source's sort flag is not copied. A list that is itself sorted has to reorder what
        // it just took over.
        if (m_sorted)
            SetSorted(true);
        changed();
        return;
    }
    TPersistent::Assign(source);
}

void TStrings::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EPropertyError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

const QString& TStrings::Strings(int index) const
{
    checkIndex(index);
    return m_list[index];
}

void TStrings::SetStrings(int index, const QString& text)
{
    checkIndex(index);
    m_list[index] = text;
    changed();
}

TObject* TStrings::Objects(int index) const
{
    checkIndex(index);
    return m_objects[size_t(index)];
}

void TStrings::SetObjects(int index, TObject* object)
{
    checkIndex(index);
    // Does not call changed(): OnChange reports changes of the texts, not of the attached objects.
    m_objects[size_t(index)] = object;
}

int TStrings::Add(const QString& text, TObject* object)
{
    int index = Count();
    // A sorted list picks the position itself, before any equal text: adding "b" to "a", "B", "c"
    // returns 1. Callers need the returned index, as the new entry may not be last.
    if (m_sorted)
        index = int(
            std::lower_bound(m_list.begin(), m_list.end(), text,
                             [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; })
            - m_list.begin());
    m_list.insert(index, text);
    m_objects.insert(m_objects.begin() + index, object);
    changed();
    return index;
}

void TStrings::Insert(int index, const QString& text, TObject* object)
{
    // Unlike checkIndex, this accepts index == Count(), which appends.
    if (index < 0 || index > Count())
        throw EPropertyError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_list.insert(index, text);
    m_objects.insert(m_objects.begin() + index, object);
    changed();
}

void TStrings::Delete(int index)
{
    checkIndex(index);
    m_list.removeAt(index);
    m_objects.erase(m_objects.begin() + index);
    changed();
}

void TStrings::Clear()
{
    if (m_list.isEmpty())
        return;
    m_list.clear();
    m_objects.clear();
    changed();
}

int TStrings::IndexOf(const QString& text) const
{
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TStrings::Move(int from, int to)
{
    checkIndex(from);
    checkIndex(to);
    m_list.move(from, to);
    TObject* o = m_objects[size_t(from)];
    // Erasing before inserting matches QList::move, where "to" is the final position: Move(0, 2)
    // turns a, b, c into b, c, a in both containers.
    m_objects.erase(m_objects.begin() + from);
    m_objects.insert(m_objects.begin() + to, o);
    changed();
}

QString TStrings::Text() const
{
    QString result;
    for (const QString& line : m_list)
        result += line + QLatin1String("\r\n");
    return result;
}

void TStrings::SetText(const QString& text)
{
    QString t = text;
    // CRLF must be replaced first, or each one would become two line breaks and add an empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    // The last line's terminator leaves an empty piece: "a\r\nb\r\n" splits into "a", "b", "" and
    // keeps two lines. Empty text likewise gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetList(lines);
}

void TStrings::SetList(const QStringList& list)
{
    m_list = list;
    // The old objects are dropped. Since all entries are now null, sorting the texts alone below
    // cannot separate a text from its object.
    m_objects.assign(size_t(list.size()), nullptr);
    if (m_sorted)
        m_list.sort(Qt::CaseInsensitive);
    changed();
}

void TStrings::SetSorted(bool on)
{
    m_sorted = on;
    if (!on)
        return;
    // Sorts indexes instead of texts so that one order applies to both containers: "b", "a" gives
    // 1, 0. The stable sort keeps texts differing only in case in their previous order.
    std::vector<int> order(size_t(m_list.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return m_list[a].compare(m_list[b], Qt::CaseInsensitive) < 0; });
    QStringList list;
    std::vector<TObject*> objects;
    for (int i : order) {
        list << m_list[i];
        objects.push_back(m_objects[size_t(i)]);
    }
    m_list = list;
    m_objects = objects;
    changed();
}

void TStrings::EndUpdate()
{
    // Only the outermost EndUpdate notifies, and only if something changed; several changes give
    // one OnChange. A surplus call is ignored, so the counter never goes negative.
    if (m_updating > 0 && --m_updating == 0 && m_pending) {
        m_pending = false;
        changed();
    }
}

void TStrings::changed()
{
    if (m_updating) {
        m_pending = true;
        return;
    }
    if (OnChange)
        OnChange(this);
}

}  // namespace zentra
