#pragma once
// The values of a page of rows written straight into the reply command as its next
// parameters, in code page 1253: a page of thousands of rows leaves in the reply's own
// payload, with no buffer of its own copied in after it.

#include "comm/command.h"

#include <QString>

#include <string_view>

namespace zentra {

class PageValues {
public:
    explicit PageValues(TCommand& reply) : m_reply(reply) {}

    // Room for `values` more values of about `bytes` bytes in all.
    void Reserve(qsizetype values, qsizetype bytes);
    void AddValue(const QString& text);
    // A value the database gave as UTF-8, written without a text of its own in between.
    void AddUtf8(std::string_view utf8);
    // A whole number, written as its digits.
    void AddInteger(qint64 value);
    // The payload's bytes so far.
    qsizetype Bytes() const { return m_reply.payload.size(); }

private:
    // The value whose bytes were appended from `at` on becomes the next parameter.
    void close(qsizetype at);

    TCommand& m_reply;
};

}  // namespace zentra
