#pragma once
// One nested transaction of a session context held for a block of statements: begun on
// construction, committed by Commit(), rolled back when the block is left without it
// (an error on the way). A session whose application is served elsewhere has no
// connection of its own here; its statements run one by one on the server and the
// guard does nothing.

namespace zentra {

class TZThread;

class TSessionTransaction {
public:
    explicit TSessionTransaction(TZThread* session);
    ~TSessionTransaction();
    TSessionTransaction(const TSessionTransaction&) = delete;
    TSessionTransaction& operator=(const TSessionTransaction&) = delete;

    void Commit();
    // Rolls back now, for a caller that reports the failure after the rollback; a failed
    // rollback is logged (the error that left the block is the one the caller reports).
    void Rollback();

private:
    TZThread* m_session = nullptr;  // none when nothing was begun or it is finished
};

}  // namespace zentra
