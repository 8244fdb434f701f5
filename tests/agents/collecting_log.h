#pragma once
// The process's log as a test reads it: every trace, notice and exception entry kept while
// the log is registered (SetLogSink), in order.

#include "platform/base/log_sink.h"

#include <QStringList>

#include <mutex>

namespace zentra::test {

class CollectingLog final : public LogSink {
public:
    void Trace(const QString& line) override { add(line); }
    void Notice(const QString& line) override { add(line); }
    void Error(const std::exception& error) override { add(QString::fromLocal8Bit(error.what())); }
    int Level() const override { return 1; }
    QString text()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines.join(u'\n');
    }

private:
    void add(const QString& line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines << line;
    }
    std::mutex m_lock;
    QStringList m_lines;
};

}  // namespace zentra::test
