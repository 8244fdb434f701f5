/*
 * Keeps a script's prompts and values as two parallel lists, shows them as one modal dialog of
 * line edits, and answers lookups by prompt. Items are added before the dialog is shown, and their
 * values serve as the initial texts.
 */
#include "builtins/forms/input_form.h"

#include "platform/ui/application.h"
#include "platform/ui/peer.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include <vector>

namespace zentra {

void TScriptInputForm::Clear(const QString& title)
{
    Title = title;
    Prompts.clear();
    Values.clear();
}

void TScriptInputForm::AddItem(const QString& prompt, const QString& value)
{
    // Both lists grow together, because an item's prompt and value are matched only by index.
    Prompts << prompt;
    Values << value;
}

bool TScriptInputForm::Show()
{
    if (!ui::IsInteractive())
        return false;
    QDialog dialog;
    dialog.setWindowTitle(Title);
    auto* layout = new QFormLayout(&dialog);
    // The dialog owns the editors, so these pointers hold only until it goes out of scope.
    std::vector<QLineEdit*> editors;
    for (int i = 0; i < Prompts.size(); ++i) {
        auto* editor = new QLineEdit(Values.at(i), &dialog);
        layout->addRow(Prompts.at(i), editor);
        editors.push_back(editor);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Copied back only after OK, so a cancelled dialog leaves the earlier values standing.
    for (size_t i = 0; i < editors.size(); ++i)
        Values[qsizetype(i)] = editors[i]->text();
    return true;
}

QString TScriptInputForm::Value(const QString& prompt) const
{
    // The match is exact, letter case included.
    const qsizetype at = Prompts.indexOf(prompt);
    return at < 0 ? QString() : Values.at(at);
}

TScriptInputForm& ScriptInputForm()
{
    TApplication* application = Application();
    // The form is found by type among the application's components, so no separate pointer to it
    // is kept.
    for (int i = 0; i < application->ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TScriptInputForm*>(application->Components(i)))
            return *form;
    return *new TScriptInputForm(application);
}

}  // namespace zentra
