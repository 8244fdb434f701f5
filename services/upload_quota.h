#pragma once
// How many bytes one user may send into one folder kind of an application in a day: a
// user of the network could otherwise fill the server's disk with uploads that are each
// within the size of one transfer. Counted in memory; a restart of the server starts the
// counts again.

#include <QDate>
#include <QHash>
#include <QString>

#include <mutex>

namespace zentra {

class UploadQuotas {
public:
    // Counts `bytes` against the user's quota of the folder kind for `day`; false (and
    // nothing counted) when they would pass `limit`.
    bool Take(const QString& application, const QString& user, const QString& kind, qint64 bytes, qint64 limit,
              QDate day);
    // Gives back what an upload that was not stored had taken.
    void GiveBack(const QString& application, const QString& user, const QString& kind, qint64 bytes, QDate day);

private:
    static QString keyOf(const QString& application, const QString& user, const QString& kind);

    std::mutex m_lock;
    QDate m_day;                    // the day the counts are of
    QHash<QString, qint64> m_used;  // application, user and kind -> bytes
};

// The server's one set of counts.
UploadQuotas& ServerUploadQuotas();

}  // namespace zentra
