#pragma once
// Passwords and connection strings never reach a log line or a trace: every text bound
// for the daily log passes through ScrubLogText first.

#include <QString>

namespace zentra {

// Masks the value of every password item ("PWD=...;", "Password=...", "SMTP_PASS: ...",
// quoted or not) and every registered secret with "***".
QString ScrubLogText(const QString& text);

// A value read from the secrets store (a connection string, an account's password):
// masked wherever it appears later. Values shorter than three characters are too
// common to mask and are left to the password items.
void RegisterLogSecret(const QString& secret);

}  // namespace zentra
