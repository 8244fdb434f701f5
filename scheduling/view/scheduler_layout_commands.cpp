/*
 * Carries out the developer's menu commands on a SchedulerLayout. Each function gets its input
 * from the user, through a modal editor or a file question, and hands the result to the layout;
 * cancelling leaves the layout as it was. Where a path is chosen, SetPath comes first, because
 * Load and saving work on the path the layout holds.
 */
#include "scheduling/view/scheduler_layout_commands.h"

#include "core/users/user_interaction.h"
#include "scheduling/view/scheduler_layout.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zentra::sched {

void EditLayoutCode(QWidget* parent, SchedulerLayout& layout)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Code"));
    auto* column = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(layout.ScriptText(), &dialog);
    text->setObjectName(QStringLiteral("code"));
    column->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    // A large parent is nearly covered, a small one exceeded: 1000 by 700 gives 990 by 690, 300 by
    // 200 gives 400 by 300.
    if (parent)
        dialog.resize(qMax(400, parent->width() - 10), qMax(300, parent->height() - 10));
    if (dialog.exec() == QDialog::Accepted)
        layout.SetScriptText(text->toPlainText());
}

bool OpenLayoutFile(SchedulerLayout& layout, const QString& identity)
{
    FileQuestion question;
    question.Filter = QStringLiteral("BSCH Files (*.BSCH)");
    question.DefaultExt = QStringLiteral("BSCH");
    question.FileName = layout.Path();
    const std::optional<QString> path = UserAtScreen().ChooseFile(question);
    if (!path)
        return false;
    layout.SetPath(*path, true);
    layout.Load(identity);
    return true;
}

void SaveLayout(SchedulerLayout& layout)
{
    if (layout.Path().isEmpty())
        SaveLayoutAs(layout);
    else
        layout.BackupAndSave();
}

void SaveLayoutAs(SchedulerLayout& layout)
{
    FileQuestion question;
    question.Save = true;
    question.Filter = QStringLiteral("BSCH Fils (*.BSCH)");
    question.DefaultExt = QStringLiteral("BSCH");
    question.FileName = layout.Path();
    const std::optional<QString> path = UserAtScreen().ChooseFile(question);
    if (!path)
        return;
    // The chosen path stays with the layout, so a later SaveLayout writes there without asking.
    layout.SetPath(*path, true);
    layout.BackupAndSave();
}

}  // namespace zentra::sched
