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
    explicit PageValues(TCommand& reply) : m_reply(reply), m_end(reply.payload.size()) {}
    // The payload ends with the last value written.
    ~PageValues() { m_reply.payload.truncate(m_end); }
    PageValues(const PageValues&) = delete;
    PageValues& operator=(const PageValues&) = delete;

    // Room for `values` more values of about `bytes` bytes in all.
    void Reserve(qsizetype values, qsizetype bytes);
    void AddValue(const QString& text);
    // A value the database gave as UTF-8, written without a text of its own in between.
    void AddUtf8(std::string_view utf8);
    // A whole number, written as its digits.
    void AddInteger(qint64 value);
    // A number's text with its separators marked, as MarkNumberText writes it, without a
    // text of its own in between.
    void AddMarkedNumber(const QString& numberText);
    // A floating-point number as AddMarkedNumber writes FloatToStr's text of it with
    // `decimalSeparator`, written from its shortest digits without a text in between; false
    // (nothing written) when those digits are more than FloatToStr keeps, or the separator
    // is not the one marked as decimal: the text then settles it.
    bool AddFloat(double value, QChar decimalSeparator);
    // The payload's bytes so far.
    qsizetype Bytes() const { return m_end; }

private:
    // Where `bytes` more bytes go: the payload is made longer ahead of the values, not for
    // each of them, and cut to the last one at the end.
    char* room(qsizetype bytes);
    // The value of `length` bytes written at the end becomes the next parameter.
    void close(qsizetype length);

    TCommand& m_reply;
    qsizetype m_end;
};

}  // namespace zentra
