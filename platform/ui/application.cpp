/*
 * Ties the application and screen objects to Qt's event loop and keeps track of forms. The
 * dispatcher's aboutToBlock signal drives both the idle work and the test that ends Run, so both
 * happen when the loop has run out of events. Terminate sets a flag and wakes the loop to have it
 * read. The screen holds plain pointers to forms it does not own: they enter through addForm and
 * must leave through removeForm, and SetActiveForm reorders them and fires the change events.
 */
#include "platform/ui/application.h"

#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/peer.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <algorithm>

namespace zentra {

// Created by the first call on a thread and destroyed when that thread ends, so the pointer must
// not be kept beyond it or handed to another thread.
TApplication* Application()
{
    thread_local std::unique_ptr<TApplication> app(new TApplication);
    return app.get();
}

TScreen* Screen()
{
    thread_local std::unique_ptr<TScreen> screen(new TScreen);
    return screen.get();
}

// --- TApplication ---

const TClassInfo* TApplication::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TApplication, TComponent>("TApplication", [](PropBuilder<TApplication>& b) {
            // MainForm is published with a null where its setter would go; the cast only gives
            // that null the setter's type.
            b.Str("HelpFile", &TApplication::HelpFile, &TApplication::SetHelpFile)
                .Object("MainForm", "TForm", &TApplication::MainForm,
                        static_cast<void (TApplication::*)(TCustomForm*)>(nullptr))
                .Str("Title", &TApplication::Title, &TApplication::SetTitle)
                .Event("OnException", "TExceptionEvent", &TApplication::OnException)
                .Event("OnIdle", "TIdleEvent", &TApplication::OnIdle);
        });
    return info;
}

// The hook is made only if this thread already has a Qt dispatcher, and it is not added later.
// Create the Qt application before the first call to Application() if OnIdle is to fire by itself.
TApplication::TApplication() : TComponent(nullptr)
{
    // The idle event: each time this thread's event loop is about to wait.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // The context object of the connection. Resetting it in the destructor disconnects the
        // lambda, which holds `this`.
        m_idleHook = std::make_unique<QObject>();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_idleHook.get(), [this] { DoIdle(); });
    }
}

TApplication::~TApplication()
{
    Destroying();
    m_idleHook.reset();
}

// Keeps m_mainForm from dangling when the form is destroyed elsewhere.
void TApplication::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_mainForm)
        m_mainForm = nullptr;
}

// Forms owned by the application report their removal through ownership, so only others need a
// free notification. The old one is withdrawn before the pointer is replaced.
void TApplication::SetMainForm(TCustomForm* form)
{
    if (m_mainForm && m_mainForm->Owner() != this)
        RemoveFreeNotification(m_mainForm);
    m_mainForm = form;
    if (form && form->Owner() != this)
        FreeNotification(form);
}

void TApplication::ProcessMessages()
{
    if (QCoreApplication::instance() && QAbstractEventDispatcher::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Comes after the events, so forms released by the handlers just run are freed in the same
    // call, and also when there is no Qt loop at all.
    ui::ProcessReleases();
}

int TApplication::Run()
{
    if (!QCoreApplication::instance())
        return 0;
    QEventLoop loop;
    m_terminated = false;
    // Declared after `loop`, so it is destroyed first and disconnects the lambda before the loop
    // it refers to is gone.
    QObject guard;
    // Ends when terminated or when the main form has closed.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &guard, [&] {
        if (m_terminated || (m_mainForm && !m_mainForm->Visible()))
            loop.quit();
    });
    // The form must be visible before the loop starts, or the first test above would take it for
    // closed and quit. Without a main form only termination ends the loop.
    if (m_mainForm && !m_mainForm->Visible())
        m_mainForm->Show();
    loop.exec();
    return 0;
}

void TApplication::Terminate()
{
    m_terminated = true;
    // The main thread's application ends the program's message loop, whichever runs it
    // (Run's or Qt's own exec, nested dialog loops included); a loop that has not started
    // yet reads the flag instead.
    QCoreApplication* qt = QCoreApplication::instance();
    if (qt && QThread::currentThread() == qt->thread())
        QCoreApplication::exit(0);
    // On other threads this is what ends Run: the woken loop comes round to aboutToBlock again,
    // where the flag is read.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

void TApplication::HandleException(const std::exception& error)
{
    if (OnException) {
        OnException(this, error);
        return;
    }
    MessageDlg(ExceptionMessage(error), mtError, MsgButton(mbOK));
}

void TApplication::DoIdle()
{
    // Released forms are freed even when no OnIdle is set.
    ui::ProcessReleases();
    if (!OnIdle)
        return;
    bool done = true;
    // This runs inside a Qt signal, and Qt does not support exceptions passing through its event
    // loop.
    try {
        OnIdle(this, done);
    } catch (const std::exception& e) {
        HandleException(e);
    }
}

// --- TScreen ---

const TClassInfo* TScreen::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TScreen, TComponent>("TScreen", [](PropBuilder<TScreen>& b) {
        b.Object("ActiveControl", "TWinControl", &TScreen::ActiveControl,
                 static_cast<void (TScreen::*)(TWinControl*)>(nullptr))
            .Object("ActiveForm", "TForm", &TScreen::ActiveForm, &TScreen::SetActiveForm)
            .Int("Cursor", &TScreen::Cursor, &TScreen::SetCursor, CursorType())
            .IntRO("FormCount", &TScreen::FormCount)
            .IntRO("Height", &TScreen::Height)
            .IntRO("Width", &TScreen::Width);
    });
    return info;
}

TScreen::TScreen() : TComponent(nullptr) {}

// Forms may outlive the screen, so their back pointers are cleared.
TScreen::~TScreen()
{
    Destroying();
    for (TCustomForm* f : m_forms)
        f->m_screen = nullptr;
}

void TScreen::addForm(TCustomForm* form)
{
    m_forms.push_back(form);
}

void TScreen::removeForm(TCustomForm* form)
{
    std::erase(m_forms, form);
    if (m_activeForm == form) {
        // Cleared before the event, so a handler already sees that no form is active. The leaving
        // form gets no Deactivate.
        m_activeForm = nullptr;
        if (OnActiveFormChange)
            OnActiveFormChange(this);
    }
}

TWinControl* TScreen::ActiveControl() const
{
    return m_activeForm ? m_activeForm->ActiveControl() : nullptr;
}

// The new state is in place before any handler runs, so Deactivate and Activate both see the new
// active form. With forms A, B, C, activating C gives C, A, B.
void TScreen::SetActiveForm(TCustomForm* form)
{
    if (form == m_activeForm)
        return;
    TCustomForm* old = m_activeForm;
    m_activeForm = form;
    if (form) {
        // The activated form moves to the front of the list.
        std::erase(m_forms, form);
        m_forms.insert(m_forms.begin(), form);
    }
    if (old)
        old->Deactivate();
    if (form)
        form->Activate();
    if (OnActiveFormChange)
        OnActiveFormChange(this);
}

// Focus changes inside a form that is not active are not reported.
void TScreen::activeControlChanged(TCustomForm* form)
{
    if (form == m_activeForm && OnActiveControlChange)
        OnActiveControlChange(this);
}

void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    if (!ui::CanCreatePeers())
        return;
    // Removing the previous override first keeps at most one of ours on Qt's cursor stack, so
    // crDefault brings back the controls' own cursors.
    QApplication::restoreOverrideCursor();
    if (cursor != crDefault)
        QApplication::setOverrideCursor(QCursor(cursor == crHourGlass || cursor == crSQLWait ? Qt::WaitCursor
                                                : cursor == crAppStart                       ? Qt::BusyCursor
                                                                                             : Qt::ArrowCursor));
}

// The cast gives null without a Qt application or with a console one. Width, Height and
// WorkAreaRect then fall back to 1024 by 768.
static QScreen* primaryScreen()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
}

int TScreen::Width() const
{
    QScreen* s = primaryScreen();
    return s ? s->geometry().width() : 1024;
}

int TScreen::Height() const
{
    QScreen* s = primaryScreen();
    return s ? s->geometry().height() : 768;
}

// Leaves out space reserved by the desktop, such as a taskbar, so the origin need not be 0, 0.
TRect TScreen::WorkAreaRect() const
{
    QScreen* s = primaryScreen();
    if (!s)
        return Rect(0, 0, 1024, 768);
    QRect r = s->availableGeometry();
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

}  // namespace zentra
