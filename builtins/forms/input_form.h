#pragma once
// The multi-field input form scripts fill with InputClear and InputItem and show with
// InputShow: a title and a list of prompts with their values. It belongs to the
// application (a component the application owns), so every script of the process sees
// the same one.

#include "platform/ui/component.h"

#include <QString>
#include <QStringList>

namespace zentra {

class TScriptInputForm : public TComponent {
public:
    explicit TScriptInputForm(TComponent* owner) : TComponent(owner) {}

    void Clear(const QString& title);
    void AddItem(const QString& prompt, const QString& value);
    // Shows the form and waits; true when confirmed (the typed values are kept). Without a
    // user interface nothing is shown and the answer is false.
    bool Show();
    // The value of the first item with that prompt; empty for none.
    QString Value(const QString& prompt) const;

    QString Title;
    QStringList Prompts, Values;
};

// The application's input form, made on first use.
TScriptInputForm& ScriptInputForm();

}  // namespace zentra
