#pragma once
// A form's configuration window (the designer's menu command 11106, "MenuExec(11106)"):
// the "Resource" view of an agent's window over the form's configuration store. The
// store is the form's own variable store ("ConfigAgent"), whose "ResName" names the
// form's ".CFG" file in the resource folder; the window shows one empty tab page per
// page name (browses: "Browser" and "Query"; reports and prints: "Report" and "Query";
// only "Query" without the layout page) and is docked like a form.

#include "forms/dform.h"

#include <QStringList>

namespace zentra {

class TPageControl;

class TFormConfigWindow : public TDForm {
    ZENTRA_CLASS
public:
    TFormConfigWindow(TComponent* owner, FormRuntime* runtime, TDForm& configured, const QStringList& pages);

    QString View() const { return QStringLiteral("Resource"); }
    QStringList PageNames() const { return m_pages; }
    TPageControl* Pages() const { return m_pageControl; }
    // The form whose configuration the window shows; null once that form is gone.
    TDForm* Configured() const { return m_configured.get(); }

private:
    QStringList m_pages;
    TPageControl* m_pageControl = nullptr;  // owned as a component
    TRef<TDForm> m_configured;
};

// The page names of a form's configuration window; empty for a mode that has none.
QStringList ConfigPages(TTask mode, bool withLayoutPage);

// Makes the form's configuration store when it has none ("ResName" := resource folder +
// "\" + resource name + ".CFG") and opens its configuration window; null for a mode with
// no configuration pages.
TFormConfigWindow* WriteFormConfig(TDForm& form, bool withLayoutPage);

}  // namespace zentra
