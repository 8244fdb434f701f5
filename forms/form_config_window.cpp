/*
 * Opens a configuration window for a form: WriteFormConfig gives the form a variable store if it
 * lacks one, asks ConfigPages which pages the form's mode calls for, and builds a window with one
 * tab per page. The store stays with the form, so a later call reuses it.
 */
#include "forms/form_config_window.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/form_runtime.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "script/host.h"

namespace zentra {

const TClassInfo* TFormConfigWindow::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TFormConfigWindow, TDForm>("TFormConfigWindow", [](PropBuilder<TFormConfigWindow>&) {});
    return info;
}

TFormConfigWindow::TFormConfigWindow(TComponent* owner, FormRuntime* runtime, TDForm& configured,
                                     const QStringList& pages)
    : TDForm(owner, runtime), m_pages(pages), m_configured(&configured)
{
    SetResourceName(configured.ResourceName());
    SetCaption(Translate(QStringLiteral("Configuration")) + QStringLiteral(": ") + configured.ResourceName());
    SetBounds(0, 0, 640, 420);
    m_pageControl = new TPageControl(this);
    m_pageControl->SetName(QStringLiteral("Page"));
    m_pageControl->SetParent(this);
    m_pageControl->SetAlign(alClient);
    // One tab page per page name, named by its position; the resource view's pages hold
    // nothing of their own.
    for (int j = 0; j < pages.size(); ++j) {
        auto* sheet = new TTabSheet(this);
        sheet->SetName(QStringLiteral("Page%1").arg(j));
        sheet->SetCaption(pages[j]);
        sheet->SetPageControl(m_pageControl);
    }
    if (m_pageControl->PageCount() > 0)
        m_pageControl->SetActivePageIndex(0);
}

// For ptBrowse with the layout page the list is Browser, Query, so the constructor makes Page0 and
// Page1 in that order. A mode outside the three cases gives an empty list, which WriteFormConfig
// answers with null.
QStringList ConfigPages(TTask mode, bool withLayoutPage)
{
    switch (mode) {
    case TTask::ptBrowse:
        return withLayoutPage ? QStringList{QStringLiteral("Browser"), QStringLiteral("Query")}
                              : QStringList{QStringLiteral("Query")};
    case TTask::ptReport:
    case TTask::ptPrint:
        return withLayoutPage ? QStringList{QStringLiteral("Report"), QStringLiteral("Query")}
                              : QStringList{QStringLiteral("Query")};
    default: return {};
    }
}

TFormConfigWindow* WriteFormConfig(TDForm& form, bool withLayoutPage)
{
    // An existing store is left as it is, ResName included. A new one is made before the mode is
    // checked, so a form without configuration pages still gets a store.
    if (!form.ConfigAgent()) {
        form.SetConfigAgent(std::make_unique<InMemoryAgent>());
        const TZThread* session = form.Session();
        // Without a session or its application the folder is empty, and ORDERS.FM gets the ResName
        // \ORDERS.FM.CFG.
        const QString folder = session && session->Application ? session->Application->ResourceFolder : QString();
        form.ConfigAgent()->SetVar(QStringLiteral("ResName"),
                                   folder + u'\\' + form.ResourceName() + QStringLiteral(".CFG"), 0);
    }
    const QStringList pages = ConfigPages(form.Mode(), withLayoutPage);
    if (pages.isEmpty())
        return nullptr;
    // The application is the window's owner, not the configured form.
    auto* window = new TFormConfigWindow(Application(), form.Runtime(), form, pages);
    window->SetSession(form.Session());  // the window configures the form in its session
    window->Show();
    return window;
}

}  // namespace zentra
