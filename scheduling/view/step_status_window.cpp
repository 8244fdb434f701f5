// The modal "Set Activity Status" window of a step: the outcome list, the step's notes
// (newest first), the note editor with "Post", the date and time of the next action with
// "Telephone" and "Reschedule", and "Close". What it stores is step_status.cpp's.

#include "scheduling/view/step_outcome_icons.h"
#include "scheduling/view/step_status.h"

#include "controls/element_notes.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/day_number.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimeEdit>

namespace zentra {

namespace {

// Both storing buttons take the input from entry() and run through stored(), which closes the
// window on success and otherwise leaves it open with the input in place. The widgets are children
// of the dialog, which deletes them; the pointers kept here own nothing.
class StepStatusWindow : public QDialog {
public:
    StepStatusWindow(TZThread& session, const QString& stepKey) : m_session(session), m_stepKey(stepKey)
    {
        // Inside the constructor this hides QObject::tr, so the captions are translated through
        // the session and not by Qt's translators.
        auto tr = [&](const char* text) { return TranslateText(&session, QString::fromLatin1(text)); };
        setWindowTitle(tr("Set Activity Status"));
        setObjectName(QStringLiteral("StepStatusForm"));

        m_outcomes = new QListWidget(this);
        m_outcomes->setObjectName(QStringLiteral("list"));
        m_outcomes->setIconSize(QSize(20, 20));
        const QStringList outcomes = sched::StepStatusOutcomes();
        // Rows are added in outcome order, because entry() takes the row number as the outcome.
        // The blank first outcome is not sent through the translation.
        for (int i = 0; i < outcomes.size(); ++i)
            m_outcomes->addItem(new QListWidgetItem(
                sched::StepOutcomeIcon(i), outcomes[i].isEmpty() ? QString() : TranslateText(&session, outcomes[i])));
        // While no row is current, entry() passes on outcome -1, which differs from row 0, the
        // empty outcome.
        m_outcomes->setCurrentRow(-1);
        m_history = new QTextBrowser(this);
        m_history->setObjectName(QStringLiteral("Memo2"));
        m_note = new QPlainTextEdit(this);
        m_note->setObjectName(QStringLiteral("edit_memo"));
        auto* post = new QPushButton(tr("Post"), this);
        post->setObjectName(QStringLiteral("SubmitBtn"));
        m_date = new QDateEdit(QDate::currentDate(), this);
        m_date->setObjectName(QStringLiteral("dat"));
        m_date->setCalendarPopup(true);
        // A new QTimeEdit stands at midnight, and entry() reads it whether or not the user touched
        // it.
        m_time = new QTimeEdit(this);
        m_time->setObjectName(QStringLiteral("tim"));
        m_telephone = new QCheckBox(tr("Telephone"), this);
        m_telephone->setObjectName(QStringLiteral("is_tele"));
        auto* reschedule = new QPushButton(tr("Reschedule"), this);
        reschedule->setObjectName(QStringLiteral("ReschedBtn"));
        auto* close = new QPushButton(tr("Close"), this);
        close->setObjectName(QStringLiteral("Button1"));

        auto* grid = new QGridLayout(this);
        grid->addWidget(new QLabel(tr("Date"), this), 0, 0);
        grid->addWidget(m_date, 0, 1);
        grid->addWidget(new QLabel(tr("Time"), this), 0, 2);
        grid->addWidget(m_time, 0, 3);
        grid->addWidget(m_telephone, 0, 4);
        grid->addWidget(reschedule, 0, 5);
        grid->addWidget(close, 0, 6);
        // The outcome list covers both lower rows in columns 0 and 1. The history takes columns 2
        // to 6 beside it, and the note below leaves column 6 to "Post".
        grid->addWidget(m_outcomes, 1, 0, 2, 2);
        grid->addWidget(m_history, 1, 2, 1, 5);
        grid->addWidget(m_note, 2, 2, 1, 4);
        grid->addWidget(post, 2, 6);
        resize(720, 420);

        connect(post, &QPushButton::clicked, this, [this] { submit(); });
        connect(reschedule, &QPushButton::clicked, this, [this] { rescheduleStep(); });
        // Closing this way stores nothing; a note still in the editor is dropped.
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        // Comes last, since it fills the history and clears the note editor, which both have to
        // exist by then.
        loadHistory();
    }

private:
    // Reads the widgets anew on each click, so a second try after a refusal picks up what the user
    // has changed since.
    sched::StepStatusEntry entry() const
    {
        sched::StepStatusEntry e;
        e.stepKey = m_stepKey;
        e.outcome = m_outcomes->currentRow();
        e.note = m_note->toPlainText();
        // Date and time become text in the application's format here, because the reminder is a
        // single line of text.
        e.dateText = DateToStr(daynum::fromDate(m_date->date()), AppFormatSettings());
        e.timeText = TimeToStr(daynum::fromTime(m_time->time()), AppFormatSettings());
        e.telephone = m_telephone->isChecked();
        return e;
    }

    void loadHistory()
    {
        // The history is only to read: a failure to read it leaves what was read and the
        // user may still post.
        QString html;
        const QString by = TranslateText(&m_session, QStringLiteral("by"));
        try {
            for (const TRecordNote& note : ReadRecordNotes(m_session, QStringLiteral("OV_STEP"), m_stepKey))
                html += RecordNoteHtml(note, by);
        } catch (const std::exception& e) {
            // The error goes to the log only and does not leave the constructor, so the window
            // still opens.
            LogError(e);
        }
        m_history->setHtml(html);
        m_note->clear();
    }

    // A refused statement is the user's to read; the notes stored before it stay.
    template <class Action>
    void stored(Action action)
    {
        try {
            // An action that returns false leaves the window open without a message; a message
            // appears only for an exception.
            if (action())
                accept();
        } catch (const std::exception& e) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
        }
    }

    void submit()
    {
        stored([this] {
            sched::SubmitStepStatus(m_session, entry());
            // SubmitStepStatus reports failure by raising, so getting here means that everything
            // was stored and the window may close.
            return true;
        });
    }

    void rescheduleStep()
    {
        // The result is false for a step without a note: nothing was changed, and the user can
        // still write one and post it.
        stored([this] { return sched::RescheduleStepStatus(m_session, entry()); });
    }

    // Held by reference, so the session has to outlive the window. It does in OpenStepStatusForm,
    // where the window is a local of the call.
    TZThread& m_session;
    QString m_stepKey;
    QListWidget* m_outcomes = nullptr;
    QTextBrowser* m_history = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QCheckBox* m_telephone = nullptr;
};

}  // namespace

void OpenStepStatusForm(TZThread& session, const QString& stepKey)
{
    StepStatusWindow window(session, stepKey);
    // Blocks until the window is closed. The result is dropped, so the caller does not learn
    // whether anything was stored.
    window.exec();
}

}  // namespace zentra
