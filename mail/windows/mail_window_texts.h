#pragma once
// The texts the mail windows make of a stored mail: the subject and the quoted head of an
// answer or a forward, the head put right after the page's opening body tag (a fragment
// without one gets it in front), and a plain text shown as a page. The sender's address is
// builtins/system/text_utilities.h's ExtractAngleAddress.

#include <QString>

namespace zentra {

// "RE:" + subject for an answer, "FW:" + subject for a forward (no blank between).
QString AnswerSubject(const QString& subject);
QString ForwardSubject(const QString& subject);

// The quoted head of an answer or forward, its values escaped (they come from the mail).
QString QuotedMailHead(const QString& from, const QString& sent, const QString& to, const QString& subject);

// `html` with `text` placed right after its opening <body ...> tag; a page without one gets
// the text in front.
QString InsertAfterBodyStart(const QString& html, const QString& text);

// A plain text as the body of a page: escaped, its line breaks kept.
QString PlainTextPage(const QString& text);

}  // namespace zentra
