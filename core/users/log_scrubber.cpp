#include "core/users/log_scrubber.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace zentra {

namespace {

const QString kMask = QStringLiteral("***");

std::mutex secretsMutex;
QStringList& secrets()
{
    static QStringList list;  // longest first, so a secret containing another goes whole
    return list;
}

// A password key not glued to a preceding letter ("bypass=" is no password, "FTP_PASS=" is;
// a name that ends in "password" or "passwd" always is, as the column UPASSWORD), then "="
// or ":", then the value: quoted (an SQL text with its doubled quotes), braced, or up to
// ";" or the end of the line.
const QRegularExpression& passwordItem()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"((?<![A-Za-z])(\w*passw(?:or)?d|pwd|pass|secret)(\s*[=:]\s*)("[^"]*"?|'(?:[^']|'')*'?|\{[^}]*\}?|[^;\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

}  // namespace

void RegisterLogSecret(const QString& secret)
{
    if (secret.size() < 3)
        return;
    std::lock_guard lock(secretsMutex);
    QStringList& list = secrets();
    if (list.contains(secret))
        return;
    list.append(secret);
    std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString ScrubLogText(const QString& text)
{
    QString out = text;
    {
        std::lock_guard lock(secretsMutex);
        for (const QString& secret : secrets())
            out.replace(secret, kMask);
    }
    out.replace(passwordItem(), QStringLiteral("\\1\\2") + kMask);
    return out;
}

}  // namespace zentra
