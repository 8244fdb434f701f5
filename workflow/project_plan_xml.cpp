#include "workflow/project_plan_xml.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"

#include <QFile>

namespace zentra {

void TZXmlDocument::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The project plan %1 cannot be read").arg(fileName));
    QStringList lines;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        lines << cp1253::decode(cp1253::encode(QString::fromUtf8(line)));
    }
    SetText(lines.join(u'\n'));
}

void TZXmlDocument::SetText(const QString& text)
{
    m_text = text;
    m_currentPart = text;
    m_path.clear();
    m_itemIndex = 1;
    m_endFlag = false;
    m_cursorIndex = 1;
    m_cursorStart = 0;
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
        m_currentPart = end < start ? QString() : m_currentPart.mid(start, end - start);
    }
    m_itemIndex = 1;
    m_endFlag = false;
    m_cursorIndex = 1;
    m_cursorStart = 0;
}

QString TZXmlDocument::currentItem()
{
    if (m_path.isEmpty() || m_itemIndex < 1)
        return {};
    const QString separator = QStringLiteral("</") + m_path.last() + u'>';
    if (m_itemIndex < m_cursorIndex) {
        m_cursorIndex = 1;
        m_cursorStart = 0;
    }
    while (m_cursorIndex < m_itemIndex && m_cursorStart >= 0) {
        const qsizetype end = m_currentPart.indexOf(separator, m_cursorStart);
        m_cursorStart = end < 0 ? -1 : end + separator.size();
        ++m_cursorIndex;
    }
    if (m_cursorStart < 0)
        return {};
    const qsizetype end = m_currentPart.indexOf(separator, m_cursorStart);
    return end < 0 ? m_currentPart.mid(m_cursorStart) : m_currentPart.mid(m_cursorStart, end - m_cursorStart);
}

QString TZXmlDocument::GetValue(const QString& name)
{
    const QString item = currentItem();
    if (item.isEmpty()) {
        m_endFlag = true;
        return {};
    }
    const qsizetype open = item.indexOf(u'<' + name + u'>');
    const qsizetype close = item.indexOf(QStringLiteral("</") + name + u'>');
    if (open < 0 || close < 0)
        return {};
    const qsizetype start = open + name.size() + 2;
    return close < start ? QString() : item.mid(start, close - start);
}

void TZXmlDocument::Next()
{
    ++m_itemIndex;
}

}  // namespace zentra
