#pragma once
// Forms of a forms test shown as the running program shows them, offscreen: their controls
// get widgets, the application's message hook is in the input chain, and the mouse and
// keys reach them through the window (tests/support/form_keys.h). Made before the form
// opens, so its controls get their widgets as they are created.

#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "forms/dform.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/peer.h"
#include "shell/appl_hook.h"
#include "tests/support/form_keys.h"

#include <QApplication>

#include <optional>
#include <vector>

namespace zentra::test {

class ShownForms {
public:
    explicit ShownForms(TDAppl& appl)
    {
        ui::SetInteractive(true);
        SetGuiMode(true);
        m_hook = BindAppMessageHook(appl);
    }
    ~ShownForms()
    {
        AppHook::Remove(m_hook);
        SetGuiMode(false);
        ui::SetInteractive(false);
    }
    ShownForms(const ShownForms&) = delete;
    ShownForms& operator=(const ShownForms&) = delete;

private:
    int m_hook = 0;
};

// A forms fixture (one with `app` and `runtime`) whose forms are shown: `show` puts a form's
// window in front and closes it at the end, while its widgets may still go.
template <class Fixture>
class ShownFormsFixture : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        shown.emplace(this->app);
    }
    void TearDown() override
    {
        // The shown forms go while their widgets may: before the shown state ends.
        for (const TRef<TDForm>& form : opened)
            if (form)
                this->runtime->CloseForm(form.get(), {});
        ui::ProcessReleases();
        shown.reset();
        Fixture::TearDown();
    }
    // The form's window shown in front, as the running program shows it; closed at the end.
    TDForm* show(TDForm* form)
    {
        if (!form || !showFormWindow(form))
            return nullptr;
        opened.push_back(TRef<TDForm>(form));
        return form;
    }
    // Whether the editor of `f` holds the window's focus.
    static bool holdsFocus(const TEdit1* f)
    {
        QWidget* editor = editorOf(f);
        QWidget* focused = QApplication::focusWidget();
        return editor && focused && (focused == editor || editor->isAncestorOf(focused));
    }

    std::optional<ShownForms> shown;
    std::vector<TRef<TDForm>> opened;
};

}  // namespace zentra::test
