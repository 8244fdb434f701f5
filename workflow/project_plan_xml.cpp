#include "workflow/project_plan_xml.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"

#include <QFile>

#include <algorithm>

namespace zentra {

namespace {

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Where `text` holds `lead` + `name` + ">" from `from` on (-1: nowhere): the first place a
// search for the whole tag finds, compared in place at each "<" with no tag text built (a
// task's few values were read by searches costing more than storing the task).
qsizetype findTag(QStringView text, qsizetype from, QStringView lead, QStringView name)
{
    const qsizetype length = lead.size() + name.size() + 1;
    const char16_t* chars = text.utf16();
    const auto holds = [chars](qsizetype at, QStringView part) {
        return std::equal(part.begin(), part.end(), chars + at, [](QChar a, char16_t b) { return a.unicode() == b; });
    };
    for (qsizetype at = std::max<qsizetype>(from, 0); at + length <= text.size(); ++at) {
        if (chars[at] == u'<' && holds(at, lead) && holds(at + lead.size(), name)
            && chars[at + lead.size() + name.size()] == u'>')
            return at;
    }
    return -1;
}

const QStringView kOpen = u"<", kClose = u"</";

}  // namespace

void TZXmlDocument::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The project plan %1 cannot be read").arg(fileName));
    const QByteArray bytes = file.readAll();
    // Read in one piece and split here: a plan of thousands of tasks is tens of thousands
    // of lines, and reading, decoding and joining them one by one cost more than its import.
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype lineBreak = bytes.indexOf('\n', at);
        const qsizetype next = lineBreak < 0 ? bytes.size() : lineBreak + 1;
        qsizetype end = lineBreak < 0 ? bytes.size() : lineBreak;
        while (end > at && bytes[end - 1] == '\r')
            --end;
        if (at > 0)
            text += u'\n';
        const QByteArrayView line(bytes.constData() + at, end - at);
        if (isAscii(line))
            text += QLatin1String(line.data(), line.size());
        else
            text += QString::fromUtf8(line);
        at = next;
    }
    // Line breaks and ASCII pass the code page unchanged, so one pass over the whole text
    // (only when it holds anything else) turns the same characters into "?" as line by line.
    if (!isAscii(QStringView(text)))
        text = cp1253::decode(cp1253::encode(text));
    SetText(text);
}

void TZXmlDocument::SetText(const QString& text)
{
    m_text = text;
    m_currentPart = m_text;
    m_path.clear();
    m_itemIndex = 1;
    m_endFlag = false;
    m_cursorIndex = 1;
    m_cursorStart = 0;
    m_cursorEnd = kUnknown;
}

void TZXmlDocument::SelectPath(const QString& path)
{
    if (path.isEmpty())
        return;
    m_path.clear();
    for (const QString& component : path.split(u'/')) {
        if (component.isEmpty() || m_path.size() == kMaxPathComponents)
            break;
        m_path << component;
    }
    m_currentPart = m_text;
    for (qsizetype i = 0; i + 1 < m_path.size(); ++i) {
        const QString open = u'<' + m_path[i] + u'>';
        const QString close = QStringLiteral("</") + m_path[i] + u'>';
        // An opening tag that is not there counts as found at the start: the part then
        // begins as far in as the tag is long.
        const qsizetype start = std::max<qsizetype>(m_currentPart.indexOf(open), 0) + open.size();
        const qsizetype end = m_currentPart.indexOf(close);
        m_currentPart = end < start ? QStringView() : m_currentPart.mid(start, end - start);
    }
    m_itemIndex = 1;
    m_endFlag = false;
    m_cursorIndex = 1;
    m_cursorStart = 0;
    m_cursorEnd = kUnknown;
}

QStringView TZXmlDocument::currentItem()
{
    if (m_path.isEmpty() || m_itemIndex < 1)
        return {};
    const QStringView separator = m_path.last();
    if (m_itemIndex < m_cursorIndex) {
        m_cursorIndex = 1;
        m_cursorStart = 0;
        m_cursorEnd = kUnknown;
    }
    while (m_cursorIndex < m_itemIndex && m_cursorStart >= 0) {
        const qsizetype end =
            m_cursorEnd != kUnknown ? m_cursorEnd : findTag(m_currentPart, m_cursorStart, kClose, separator);
        m_cursorStart = end < 0 ? -1 : end + separator.size() + 3;
        m_cursorEnd = kUnknown;
        ++m_cursorIndex;
    }
    if (m_cursorStart < 0)
        return {};
    // The item's end is kept: every value read of it and the step to the next start there.
    if (m_cursorEnd == kUnknown)
        m_cursorEnd = findTag(m_currentPart, m_cursorStart, kClose, separator);
    return m_cursorEnd < 0 ? m_currentPart.mid(m_cursorStart)
                           : m_currentPart.mid(m_cursorStart, m_cursorEnd - m_cursorStart);
}

QString TZXmlDocument::GetValue(const QString& name)
{
    const QStringView item = currentItem();
    if (item.isEmpty()) {
        m_endFlag = true;
        return {};
    }
    const qsizetype open = findTag(item, 0, kOpen, name);
    const qsizetype close = findTag(item, 0, kClose, name);
    if (open < 0 || close < 0)
        return {};
    const qsizetype start = open + name.size() + 2;
    return close < start ? QString() : item.mid(start, close - start).toString();
}

void TZXmlDocument::Next()
{
    ++m_itemIndex;
}

}  // namespace zentra
