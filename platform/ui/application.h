#pragma once
// The framework's application and screen objects: the owner of the program's forms, its
// idle and exception events, and the list of forms in activation order with the active
// form and control. There is one of each per thread, so forms built by a server thread
// never show up in the user interface's lists.

#include "platform/ui/forms.h"

#include <exception>
#include <vector>

namespace zentra {

using TIdleEvent = std::function<void(TObject* sender, bool& done)>;
using TExceptionEvent = std::function<void(TObject* sender, const std::exception& error)>;

class TApplication : public TComponent {
    ZENTRA_CLASS
public:
    TApplication();
    ~TApplication() override;

    // The first form created with the application as owner, unless set otherwise.
    TCustomForm* MainForm() const { return m_mainForm; }
    void SetMainForm(TCustomForm* form);
    const QString& Title() const { return m_title; }
    void SetTitle(const QString& t) { m_title = t; }
    const QString& HelpFile() const { return m_helpFile; }
    void SetHelpFile(const QString& f) { m_helpFile = f; }

    // Runs pending events (and frees released forms).
    void ProcessMessages();
    // Runs the event loop until Terminate (or the main form closes).
    int Run();
    // Ends the program's message loop: on the main thread the running Qt loop ends too.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // Reports an exception that reached the boundary of a user action: OnException, else
    // a message box with its text.
    void HandleException(const std::exception& error);
    // Runs OnIdle; the event loop calls it each time it has nothing left to do.
    void DoIdle();

    TIdleEvent OnIdle;
    TExceptionEvent OnException;

    void Notification(TComponent* component, TOperation operation) override;

private:
    TCustomForm* m_mainForm = nullptr;
    QString m_title, m_helpFile;
    bool m_terminated = false;
    std::unique_ptr<QObject> m_idleHook;
};

class TScreen : public TComponent {
    ZENTRA_CLASS
public:
    TScreen();
    ~TScreen() override;

    // Forms of this thread, the most recently activated first.
    int FormCount() const { return int(m_forms.size()); }
    TCustomForm* Forms(int index) const { return m_forms.at(size_t(index)); }
    TCustomForm* ActiveForm() const { return m_activeForm; }
    TWinControl* ActiveControl() const;
    // Makes `form` the active form (null: none), deactivating the one before.
    void SetActiveForm(TCustomForm* form);

    // The cursor shown over the whole application (crDefault: each control's own).
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);
    int Width() const;
    int Height() const;
    TRect WorkAreaRect() const;
    int PixelsPerInch() const { return zentra::PixelsPerInch; }

    TNotifyEvent OnActiveFormChange, OnActiveControlChange;

private:
    friend class TCustomForm;
    void addForm(TCustomForm* form);
    void removeForm(TCustomForm* form);
    void activeControlChanged(TCustomForm* form);
    std::vector<TCustomForm*> m_forms;
    TCustomForm* m_activeForm = nullptr;
    TCursor m_cursor = crDefault;
};

// This thread's application and screen objects, made on first use.
TApplication* Application();
TScreen* Screen();

}  // namespace zentra
