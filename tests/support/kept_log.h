#pragma once
// A log sink for tests: registered while it lives, it keeps every line the process logs.

#include "platform/base/log_sink.h"

#include <QStringList>

namespace zentra::test {

class KeptLog : public LogSink {
public:
    KeptLog() { SetLogSink(this); }
    ~KeptLog() override { ClearLogSink(this); }
    void Trace(const QString& line) override { traces << line; }
    void Notice(const QString& line) override { notices << line; }
    void Error(const std::exception& error) override { errors << QString::fromUtf8(error.what()); }
    int Level() const override { return 1; }
    QStringList traces, notices, errors;
};

}  // namespace zentra::test
