#pragma once
// The session of an installed application opened headless for script-run: its registry
// configuration, its database through a session pool and its schema, as the start-up
// opens them, without login, agents or windows.

#include <QString>

#include <memory>

namespace zentra {

class TDAppl;
class TSessionPool;
class TZThread;

class HeadlessSession {
public:
    explicit HeadlessSession(TDAppl& appl);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // Opens the application installed under that name; the reason when it cannot.
    QString Open(const QString& applicationName);
    TZThread* Context() const { return m_context; }

private:
    TDAppl& m_appl;
    std::unique_ptr<TSessionPool> m_pool;
    TZThread* m_context = nullptr;
};

}  // namespace zentra
