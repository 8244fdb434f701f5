#pragma once
// The wizards of new forms: "Wizard to Create Report Form" (six steps: name, title and SQL;
// the fields shown; the sort order; the grouping; captions and formats; finish), "Wizard to
// Create Browsing Form" (name, title and SELECT) and "Wizard to Create Editing Form" (name
// and table). Each is a modal dialog of step pages with a step bar and a red message line;
// a step is left only when its page passes its checks, and nothing is written before the
// last one passes: a wizard cancelled at any step leaves no file. The forms themselves are
// made by the default-form generator (reports/default_forms.h).
//
// "NewReportForm", "NewBrowseForm" and "NewEditForm" (optional file name) open them, for
// developers and administrators only.

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;

namespace zentra {

struct CommandCall;
class FormRuntime;
class ScriptEngine;
class TZThread;

// "ORDER BY" items as the sort list shows them: split at ",", at most `maxItems`, trimmed,
// an item without a blank given " ASC".
QStringList SortItemsOf(const QString& orderBy, int maxItems);
// The sort list back as an ORDER BY: its items joined by ", ".
QString JoinSortItems(const QStringList& items);
// The field names of an ORDER BY: each item cut before " ASC" or " DESC".
QStringList SortedFieldsOf(const QString& orderBy, int maxItems);
// The SQL split at its last top-level "ORDER BY" (any letter case, outside quotes): the text
// before it and the items after it ("" when there is none).
std::pair<QString, QString> SplitOrderBy(const QString& sql);
// The SQL with its ORDER BY replaced by `orderBy` (none when empty).
QString ReplaceOrderBy(const QString& sql, const QString& orderBy);

class WizardSteps : public QDialog {
public:
    WizardSteps(const QString& caption, const QStringList& steps);

    int step() const;
    QString message() const;
    // Leaves the page shown for `step` when the page passes its checks (a beep and the
    // message otherwise); from the last page, closes with OK.
    void goTo(int step);
    void next() { goTo(step() + 1); }

protected:
    void addPage(QWidget* page);
    // The checks of the page being left; the message of the last failing check, "" when it
    // passes. Called with the step to go to, which may be the one before.
    virtual QString check(int page, int target) = 0;

private:
    QStackedWidget* m_pages;
    QListWidget* m_steps;
    QLabel* m_message;
};

struct ReportWizardResult {
    QString name, title;
    QStringList sql;
    QStringList fields, captions;
};

class ReportWizard : public WizardSteps {
public:
    // `fieldsOf` opens a SELECT and gives its fields, raising when it does not open.
    ReportWizard(const QString& name, std::function<QStringList(const QString& sql)> fieldsOf);

    QLineEdit* nameEdit;
    QLineEdit* titleEdit;
    QPlainTextEdit* sqlEdit;
    QListWidget *available, *display;
    QListWidget *sortAvailable, *sortBy;
    QListWidget *groupAvailable, *grouping;
    QTableWidget* captions;

    ReportWizardResult built() const;

protected:
    QString check(int page, int target) override;

private:
    std::function<QStringList(const QString&)> m_fieldsOf;
    QStringList m_fields;
    QString m_sql;  // the SQL with the ORDER BY the sort step made
};

class BrowsingWizard : public WizardSteps {
public:
    BrowsingWizard(const QString& name, std::function<QStringList(const QString& sql)> fieldsOf);
    QLineEdit* nameEdit;
    QLineEdit* titleEdit;
    QPlainTextEdit* sqlEdit;

protected:
    QString check(int page, int target) override;

private:
    std::function<QStringList(const QString&)> m_fieldsOf;
};

class EditingWizard : public WizardSteps {
public:
    EditingWizard(const QString& name, const QStringList& tables);
    QLineEdit* nameEdit;
    QComboBox* tableBox;

protected:
    QString check(int page, int target) override;

private:
    QStringList m_tables;
};

// An open that does not find its form file: a developer is offered the browsing wizard
// (ptBrowse) or the report wizard (ptReport, ptPrint) named for the file, or asked whether
// the record form of the open's table is to be generated (ptEdit, ptAppend, ptDelete).
// True when the file was written. A failure is told ("creation of ... failed because :").
bool OfferToGenerateForm(FormRuntime& forms, TZThread* session, const QString& modeWord, const QString& resourceName,
                         const QString& table);

// Registers the three new-form built-ins and the offer of a missing form; `allowed` checks the developer right (and says
// the refusal) where the command runs.
void RegisterFormWizardCommands(ScriptEngine& engine, FormRuntime& forms,
                                std::function<bool(const CommandCall&)> allowed);

}  // namespace zentra
