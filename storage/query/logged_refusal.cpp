#include "storage/query/logged_refusal.h"

#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "storage/query/zquery.h"

#include <QDateTime>

#include <atomic>

namespace zentra {

namespace {

// Unique within the server's run and readable over a telephone: time of day and a count.
QString newReference()
{
    static std::atomic<unsigned> count{0};
    return QStringLiteral("R%1-%2").arg(QDateTime::currentDateTime().toString(QStringLiteral("HHmmss"))).arg(++count);
}

}  // namespace

void RaiseLoggedRefusal(const QString& what, const QString& reason)
{
    const QString reference = newReference();
    LogNotice(reference + QStringLiteral(": ") + what + QStringLiteral(": ")
              + (reason.isEmpty() ? QStringLiteral("no reason given") : reason));
    throw Exception(what + QStringLiteral("; the server's log has the reason under ") + reference);
}

void RaiseLoggedRefusal(const QString& what, const TZQuery& query)
{
    RaiseLoggedRefusal(what, query.LastError);
}

}  // namespace zentra
