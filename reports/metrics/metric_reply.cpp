/*
 * Collects variables as a flat list, three texts to a group, and writes them into one command;
 * finish builds a new command on each call and leaves the list as it is.
 */
#include "reports/metrics/metric_reply.h"

#include <algorithm>
#include <memory>

namespace zentra {

namespace {

constexpr qint64 kReaderGroups = 1000;

}  // namespace

void MetricReply::add(const QString& name, qint64 index, const QString& value)
{
    m_groups << name << QString::number(index) << value;
}

CommandReply MetricReply::finish() const
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("return_info"));
    AddCommandString(*reply, QString());
    AddCommandString(*reply, m_event);
    // Three groups still announce 1000, while 1200 groups announce 1200.
    AddCommandString(*reply, QString::number(std::max(kReaderGroups, groupCount())));
    for (qsizetype i = 0; i < m_groups.size(); i += 3) {
        AddCommandString(*reply, QStringLiteral("1"));
        for (qsizetype j = i; j < i + 3; ++j)
            AddCommandString(*reply, m_groups[j]);
    }
    return reply;
}

}  // namespace zentra
