#pragma once
// The session of an installed application opened headless for script-run: its registry
// configuration, its database through the session pool and its schema, as the start-up
// opens them, without login or windows.

#include <QString>

namespace zentra {

class TDAppl;
class TSessionPool;
class TZThread;

class HeadlessSession {
public:
    // The session's context comes from `pool`, the pool the services were wired with.
    HeadlessSession(TDAppl& appl, TSessionPool& pool);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // Opens the application installed under that name; the reason when it cannot.
    QString Open(const QString& applicationName);
    TZThread* Context() const { return m_context; }

private:
    TDAppl& m_appl;
    TSessionPool& m_pool;
    TZThread* m_context = nullptr;
};

}  // namespace zentra
