#pragma once
// The time tracking window of a user (Qt widgets): his activities above, his time rows
// below. A double click on an activity adds a time row for it; times are typed as "00:00"
// and chain the rows end to start; Ctrl with the arrow keys moves a row, Delete removes
// it; "Save" checks the rows in order, marks the first problem's cells yellow and says
// what it is, or stores the rows through the server's "save_user_job_tracking".

#include "scheduling/view/job_tracking.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTableWidget;

namespace zentra::sched {

class JobTrackingWindow final : public QDialog {
public:
    JobTrackingWindow(TZThread& session, const QString& trackedUser, double today, QWidget* parent = nullptr);

    // --- Where it reaches out; tests put their own in ---
    // A server action with its parameters; the reply's texts after the message number.
    std::function<QStringList(const QString& action, const QStringList& parameters)> Send;
    // A problem of the rows or a refusal of the server, told to the user.
    std::function<void(const QString& text)> Tell;

    QTableWidget* Activities() const { return m_activities; }
    QTableWidget* TimeRows() const { return m_times; }
    QPushButton* SaveButton() const { return m_save; }
    const std::vector<TimeRow>& Rows() const { return m_rows; }

    // "Save": true when every row passed and the server stored them.
    bool Save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTimeRows();
    void showRow(int row);
    void addRowFor(int activity);
    void cellEdited(int row, int column, const QString& text);
    void moveRow(int row, int by);
    void tell(const QString& text);

    TZThread& m_session;
    QString m_user;
    QString m_hours;
    std::vector<TrackedActivity> m_activityRows;
    std::vector<TimeRow> m_rows;
    QTableWidget* m_activities = nullptr;
    QTableWidget* m_times = nullptr;
    QPushButton* m_save = nullptr;
    bool m_filling = false;
};

// OpenJobTrackingForm(user name): the window, modal, today's date.
void OpenJobTrackingForm(TZThread& session, const QString& userName);

}  // namespace zentra::sched
