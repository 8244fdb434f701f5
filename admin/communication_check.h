#pragma once
// The communication check: for one day, each terminal computer's two message logs in the
// application's BACKUP folder, "SENDED<d>.<m>.<yyyy>_<computer>.log" (what the server
// sent) and "RECEIV<d>.<m>.<yyyy>_<computer>.log" (what the terminal received; day and
// month without leading zeros), are compared line by line. Each computer found by its
// received log is reported as agreeing or not; each differing line is reported with the
// entry's id (characters 8 to 11 of the sent line) and both lines. Received lines beyond
// the sent log are not looked at; past the received log's end a line reads as empty.
// The window: a date typed, "Check", the report, "Exit".

#include <QDate>
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;

namespace zentra {

class TZThread;

// Appends the report of `day` to `report`, one entry per addition. A received log whose
// sent log cannot be read stops the check with a raise, the computers before it reported.
void CheckCommunications(const QString& backupFolder, const QDate& day, QStringList& report);

class CheckCommunicationsWindow : public QDialog {
public:
    explicit CheckCommunicationsWindow(TZThread& session, QWidget* parent = nullptr);

private:
    void check();

    TZThread& m_session;
    QLineEdit* m_date = nullptr;
    QPlainTextEdit* m_report = nullptr;
};

}  // namespace zentra
