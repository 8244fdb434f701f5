/*
 * Shows a search box above a list of document hits and opens the hit a user clicks. Search fills
 * m_found and writes one numbered line for each hit. A click hands the line's text to OpenLine,
 * which reads the number back through HitNumberOf and runs a DocView script command for that hit.
 * The number is the one-based position in m_found, so the visible lines and m_found must change
 * together.
 */
#include "documents/document_browser.h"

#include "core/command_text.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "documents/attachments_frame.h"
#include "forms/form_runtime.h"
#include "forms/tool_panel.h"
#include "platform/ui/application.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/strings.h"
#include "script/engine.h"

namespace zentra {

const TClassInfo* TDocBrowseFrm::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TDocBrowseFrm, TDForm>("TDocBrowseFrm", [](PropBuilder<TDocBrowseFrm>&) {});
    return info;
}

TDocBrowseFrm::TDocBrowseFrm(TComponent* owner, FormRuntime* runtime, TZThread* session) : TDForm(owner, runtime)
{
    // The session is set before any caption, because TranslateText below reads it through
    // Session().
    if (session)
        SetSession(session);
    SetName(QStringLiteral("DocBrowseFrm"));
    SetResourceName(QStringLiteral("DOCBROWSE"));
    SetCaption(TranslateText(Session(), QStringLiteral("Search in OrvoDocuments")));
    SetBounds(0, 0, 640, 420);
    SetPosition(poMainFormCenter);  // in front of the main window, as the other tool windows
    auto* top = new TPanel(this);
    top->SetParent(this);
    top->SetAlign(alTop);
    top->SetHeight(32);
    top->SetBevelOuter(bvNone);
    top->SetShowCaption(false);
    m_find = new TButton(this);
    m_find->SetName(QStringLiteral("SearchBtn"));
    m_find->SetParent(top);
    m_find->SetAlign(alRight);
    m_find->SetWidth(90);
    m_find->SetCaption(TranslateText(Session(), QStringLiteral("Search")));
    m_find->OnClick = [this](TObject*) { Search(); };
    m_search = new TEdit(this);
    m_search->SetName(QStringLiteral("SearchEdit"));
    m_search->SetParent(top);
    m_search->SetAlign(alClient);
    m_search->OnKeyDown = [this](TObject*, quint16& key, TShiftState) {
        if (key == VK_RETURN) {
            // The key arrives by reference; setting it to zero marks Return as handled, so the
            // edit box does nothing more with it.
            key = 0;
            Search();
        }
    };
    m_hits = new TListBox(this);
    m_hits->SetName(QStringLiteral("RichEdit1"));
    m_hits->SetParent(this);
    m_hits->SetAlign(alClient);
    m_hits->Font()->SetName(QStringLiteral("Verdana"));
    m_hits->Font()->SetSize(10);
    // The lines are read only: a click opens the hit its line names, and lets the line go
    // so that a second click on it opens it again.
    m_hits->OnClick = [this](TObject*) {
        const int index = m_hits->ItemIndex();
        if (index < 0 || index >= m_hits->Items()->Count())
            return;
        // The text is read while the index is still valid, since the next line clears the
        // selection.
        const QString line = m_hits->Items()->Strings(index);
        m_hits->SetItemIndex(-1);
        OpenLine(line);
    };
}

// Without a session it returns before the list is cleared, so the earlier lines and m_found still
// match.
void TDocBrowseFrm::Search()
{
    TZThread* session = Session();
    if (!session)
        return;
    m_hits->Items()->Clear();
    try {
        m_found = SearchDocuments(m_search->Text(), *session);
    } catch (const std::exception& e) {
        // A failed search leaves the previous hits in m_found. Clearing them makes the count read
        // 0 and keeps old numbers from opening old hits.
        m_found.clear();
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
    m_hits->Items()->Add(TranslateText(session, QStringLiteral("Documents found: %1")).arg(m_found.size()));
    for (qsizetype i = 0; i < m_found.size(); ++i) {
        const DocumentHit& hit = m_found[i];
        // A hit with description "Plan" and file "a.doc" becomes "Plan (a.doc) #1"; without a
        // description it becomes "a.doc #1", as the name is not repeated.
        QString line = hit.Description.isEmpty() ? hit.FileName : hit.Description;
        if (!hit.FileName.isEmpty() && hit.FileName != line)
            line += QStringLiteral(" (%1)").arg(hit.FileName);
        // A "#" of the description would be read as the start of the number.
        m_hits->Items()->Add(line.replace(u'#', u' ') + QStringLiteral(" #%1").arg(i + 1));
    }
    m_hits->SetItemIndex(-1);
}

int TDocBrowseFrm::HitNumberOf(const QString& line)
{
    const qsizetype first = line.indexOf(u'#');
    if (first < 0)
        return 0;
    QString number = line.mid(first + 1);
    // With no second "#", indexOf gives -1 and left(-1) keeps the whole text. "Plan #12" gives 12
    // and "#7#x" gives 7, while "#12a" fails toInt and gives 0.
    number = number.left(number.indexOf(u'#')).section(u'\n', 0, 0).trimmed();
    bool ok = false;
    const int n = number.toInt(&ok);
    return ok && n >= 1 && n <= kMostDocumentHits ? n : 0;
}

bool TDocBrowseFrm::OpenLine(const QString& line)
{
    const int n = HitNumberOf(line);
    TZThread* session = Session();
    // HitNumberOf only checks the fixed limit, so the number is checked again here against the
    // hits really held: "#5" with three hits opens nothing.
    if (n == 0 || n > m_found.size() || !session || !Runtime())
        return false;
    const DocumentHit& hit = m_found[n - 1];
    try {
        Runtime()->Engine().RunCommandText(
            QStringLiteral("call DocView(%1,\"\",%2)").arg(ScriptLiteral(hit.Key), ScriptLiteral(hit.OpenCommand)),
            this, session);
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
    // True means that the line named a hit, even when the command failed and its message was
    // shown.
    return true;
}

void RegisterDocumentWindows(FormRuntime& runtime)
{
    runtime.FillDocumentsPanel = [](TDForm& form, TToolPanel& panel) {
        // The form owns the frame and so deletes it; the panel is only its visual parent.
        auto* frame = new TAttFrame(&form);
        frame->SetParent(&panel);
        frame->SetAlign(alClient);
    };
}

void OpenDocumentBrowser(FormRuntime& runtime, TZThread& session)
{
    TApplication* application = Application();
    // The browser is found among the application's components because the application is made its
    // owner below. One that exists already keeps the runtime and session it was made with; the
    // arguments of later calls are not used.
    for (int i = 0; i < application->ComponentCount(); ++i)
        if (auto* browser = dynamic_cast<TDocBrowseFrm*>(application->Components(i))) {
            browser->Show();
            browser->BringToFront();
            return;
        }
    auto* browser = new TDocBrowseFrm(application, &runtime, &session);
    browser->Show();
}

}  // namespace zentra
