#pragma once
// What the developer-tool tests share: the script engine of the script tests with a
// session that has the developer right, a person at the screen who answers as told and
// keeps what was shown, and keys sent to a widget.

#include "../script/script_fixture.h"

#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"

#include <QApplication>
#include <QTest>

#include <optional>

namespace zentra::test {

class ScriptedUser : public UserInteraction {
public:
    QStringList shown;
    UnsavedChanges saveAnswer = UnsavedChanges::Cancel;
    int saveQuestions = 0;
    std::optional<QString> file;
    bool confirm = false;

    void ShowMessage(const QString& code, const QString& text) override { shown << code + u':' + text; }
    UnsavedChanges AskSaveChanges(const QString&) override
    {
        ++saveQuestions;
        return saveAnswer;
    }
    std::optional<QString> ChooseFile(const FileQuestion&) override { return file; }
    bool Confirm(const QString&) override { return confirm; }
};

struct DeveloperSession {
    TZThread session;
    explicit DeveloperSession(bool developer = true) { session.State<UserRights>().Developer = developer; }
};

}  // namespace zentra::test
