/*
 * Keeps one current page per thread; a scope restores the page it replaced, so nested scopes end
 * in reverse order.
 */
#include "script/report_page.h"

namespace zentra {

namespace {

thread_local const ScriptReportPage* g_page = nullptr;

}  // namespace

const ScriptReportPage* CurrentReportPage()
{
    return g_page;
}

ReportPageScope::ReportPageScope(const ScriptReportPage* page) : m_previous(g_page)
{
    g_page = page;
}

ReportPageScope::~ReportPageScope()
{
    g_page = m_previous;
}

}  // namespace zentra
