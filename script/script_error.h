#pragma once
// Faults raised inside the script engine. A fault ends the statement (the line) that
// raised it; the run loop traces it with the line and goes on.

#include "platform/base/exception.h"

namespace zentra {

class EScriptError : public Exception {
public:
    using Exception::Exception;
};

// A number or an index outside its allowed range.
class ERangeError : public EScriptError {
public:
    ERangeError() : EScriptError(QStringLiteral("Range check error")) {}
    explicit ERangeError(QString message) : EScriptError(std::move(message)) {}
};

// Whole-number division or remainder by zero.
class EDivByZero : public EScriptError {
public:
    EDivByZero() : EScriptError(QStringLiteral("Division by zero")) {}
};

// A text that a strict conversion could not read.
class EConvertError : public EScriptError {
public:
    using EScriptError::EScriptError;
};

}  // namespace zentra
