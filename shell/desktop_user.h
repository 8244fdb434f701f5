#pragma once
// The desktop's answers to what core and storage ask of the user: the shared dialogs, the
// login and password dialogs, the file dialogs and the screen's cursor.

#include "core/users/user_interaction.h"

#include <mutex>
#include <vector>

namespace zentra {

class TDAppl;

class TDesktopUser : public UserInteraction {
public:
    bool Ask(const QString& titleCode, const QString& bodyCode, const QStringList& args, const QString& yesCode,
             const QString& noCode) override;
    UnsavedChanges AskSaveChanges(const QString& formName) override;
    void ShowMessage(const QString& bodyCode, const QString& text) override;
    bool Confirm(const QString& text) override;
    QString InputText(const QString& caption, const QString& prompt, const QString& defaultText) override;
    std::optional<QString> ChooseFile(const FileQuestion& question) override;
    bool Login(TZThread& context) override;
    std::optional<TPasswordChange> AskPasswordChange(const TZThread& context) override;
    void BeginBusy() override;
    void EndBusy() override;

private:
    std::mutex m_lock;
    std::vector<int> m_cursors;  // the cursor each open BeginBusy replaced
};

// The folder a save dialog starts in when the question names none: the user's documents,
// or home when there is no such folder.
QString DocumentsFolder();

// Makes the desktop the application object's user interaction.
void RegisterDesktopUser(TDAppl& appl);

}  // namespace zentra
