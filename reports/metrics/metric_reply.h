#pragma once
// The "return_info" reply of the metric server events: 2 "return_info", 3 empty, 4 the
// event, 5 how many variable groups a reader takes, then groups of four texts ("1", the
// variable's name, its element index, its value) that the client loads into a local
// agent. Parameter 5 is "1000" as readers expect; a reply with more groups names their
// real count, so that a long list reaches its reader whole instead of cut at 1000.

#include "comm/command.h"
#include "comm/command_reply.h"

#include <QString>
#include <QStringList>

namespace zentra {

class MetricReply {
public:
    explicit MetricReply(QString event) : m_event(std::move(event)) {}

    void add(const QString& name, qint64 index, const QString& value);
    qint64 groupCount() const { return m_groups.size() / 3; }
    CommandReply finish() const;

private:
    QString m_event;
    QStringList m_groups;  // name, index, value of each group
};

}  // namespace zentra
