#pragma once
// The words of a message key with or without a messages table: the table's row, else the
// English text of the platform's own codes, else the key itself, which is then a text.

#include <QString>
#include <QStringList>

namespace zentra {

class TUMessages;

// The English text a platform code stands for ("DLG_ATTENTION", "A_USERS_MESSAGE" and the
// questions of forms), for a table that lacks the code's row: a new project's, or a client's
// before its login loads one. Empty for any other key.
QString PlatformMessageTemplate(const QString& key);

// Whether a key is a code (capitals, digits and "_", as "QUESTION_TO_SAVE_DATA") rather than
// a text that stands for itself ("All Users will Terminate!").
bool IsMessageCode(const QString& key);

// The text of `key` formatted with `args`, with or without a table: the table's row; else
// the platform's own text of the code; else the key followed by each argument after a blank.
QString MessageText(const TUMessages* messages, const QString& key, const QStringList& args);

}  // namespace zentra
