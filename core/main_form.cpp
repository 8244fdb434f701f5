/*
 * Builds and runs the application's main window: a toolbar with three search boxes, a navigation
 * tree and two pagers for docked forms. The constructor makes the controls and binds their events,
 * then FormCreate prepares the tray icon and the right pager. A search finds or opens its browse
 * form through the application object's services and hands a condition to BrowseFilter. Posted
 * notices arrive in HandleUserMessage, which refreshes the tree's counters or plays a sound. A
 * close request runs the shutdown sequence once. RegisterMainForm installs the factory that makes
 * the window and directs posted notices to it.
 */
#include "core/main_form.h"

#include "core/appl.h"
#include "core/gui_mode.h"
#include "core/main_form_tray_icon.h"
#include "core/posting.h"
#include "core/shared_dialogs.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"

#include <QApplication>

namespace zentra {

namespace {

// Owner and parent differ on purpose: the window owns the controls made here, while the parent is
// the panel a control stands in.
template <class T>
T* make(TComponent* owner, TWinControl* parent, const char* name)
{
    auto* control = new T(owner);
    control->SetName(QString::fromLatin1(name));
    control->SetParent(parent);
    return control;
}

// On the toolbar the 90 wide BtnNewPanel lands at 0, Toolbar_goods at 90, Toolbar_business at 275
// (90 + 185) and Toolbar_doc at 460. Panels with another alignment skip this step.
TPanel* makeToolbarPanel(TComponent* owner, TWinControl* parent, const char* name, TAlign align, int width)
{
    auto* panel = make<TPanel>(owner, parent, name);
    panel->SetCaption(QString());
    panel->SetBevelOuter(bvNone);
    // Left-aligned panels line up in the order they are made: each starts past the last.
    if (align == alLeft) {
        int right = 0;
        for (int i = 0; i < parent->ControlCount(); ++i) {
            const TControl* sibling = parent->Controls(i);
            // The new panel already has its parent, so it turns up in this list itself and must be
            // passed over.
            if (sibling != panel && sibling->Align() == alLeft)
                right = std::max(right, sibling->Left() + sibling->Width());
        }
        // Set before the alignment, so that the panel already lies past its siblings when it is
        // aligned.
        panel->SetLeft(right);
    }
    panel->SetWidth(width);
    panel->SetAlign(align);
    return panel;
}

TEdit* makeSearchBox(TComponent* owner, TWinControl* parent, const char* name, const char* hint)
{
    auto* edit = make<TEdit>(owner, parent, name);
    edit->SetBounds(6, 10, 170, 21);
    edit->SetHint(QString::fromLatin1(hint));
    edit->SetShowHint(true);
    return edit;
}

}  // namespace

TZMainForm::TZMainForm(TDAppl& appl)
    : TForm(nullptr), m_appl(appl), m_icon(std::make_unique<TPicture>()), m_wallpaper(std::make_unique<TPicture>())
{
    SetName(QStringLiteral("ZMainForm"));
    SetFormStyle(fsMDIForm);
    SetWindowState(wsMaximized);
    SetBounds(0, 0, 1024, 700);

    // The width of 0 has no effect on the layout: a panel aligned to the top takes its parent's
    // width.
    Toolbar = makeToolbarPanel(this, this, "Toolbar", alTop, 0);
    Toolbar->SetHeight(41);
    Toolbar->SetColor(clWhite);
    Label1 = make<TLabel>(this, Toolbar, "Label1");
    Label1->SetCaption(QStringLiteral("zentra/VEL"));
    Label1->SetAlign(alRight);
    Label1->SetAlignment(taRightJustify);
    Label1->Font()->SetName(QStringLiteral("Tahoma"));
    Label1->Font()->SetHeight(-37);
    Label1->Font()->SetStyle(FontStyle(fsBold));
    Label1->Font()->SetColor(clWhite);

    BtnNewPanel = makeToolbarPanel(this, Toolbar, "BtnNewPanel", alLeft, 90);
    btn_new = make<TButton>(this, BtnNewPanel, "btn_new");
    btn_new->SetBounds(6, 8, 78, 25);
    btn_new->SetCaption(QStringLiteral("New"));
    Toolbar_goods = makeToolbarPanel(this, Toolbar, "Toolbar_goods", alLeft, 185);
    edit_goods_search = makeSearchBox(this, Toolbar_goods, "edit_goods_search", "Search for a Good!");
    Toolbar_business = makeToolbarPanel(this, Toolbar, "Toolbar_business", alLeft, 185);
    edit_business_search =
        makeSearchBox(this, Toolbar_business, "edit_business_search", "Search for a Business Partener!");
    Toolbar_doc = makeToolbarPanel(this, Toolbar, "Toolbar_doc", alLeft, 215);
    edit_doc_search = makeSearchBox(this, Toolbar_doc, "edit_doc_search", "Search for a Document!");
    btn_doc_search = make<TButton>(this, Toolbar_doc, "btn_doc_search");
    btn_doc_search->SetBounds(180, 8, 28, 25);
    btn_doc_search->SetCaption(QStringLiteral("..."));
    CloseAllPanel = makeToolbarPanel(this, Toolbar, "CloseAllPanel", alRight, 70);
    CloseAllBtn = make<TButton>(this, CloseAllPanel, "CloseAllBtn");
    CloseAllBtn->SetBounds(4, 8, 28, 25);
    CloseAllBtn->SetCaption(QStringLiteral("X"));
    RefreshAllBtn = make<TButton>(this, CloseAllPanel, "RefreshAllBtn");
    RefreshAllBtn->SetBounds(36, 8, 28, 25);
    RefreshAllBtn->SetCaption(QStringLiteral("R"));

    MPanel = makeToolbarPanel(this, this, "MPanel", alClient, 0);
    NavBar = makeToolbarPanel(this, MPanel, "NavBar", alLeft, 225);
    NavTree = make<TTreeView>(this, NavBar, "__NAVBAR");
    NavTree->SetAlign(alClient);
    Splitter = make<TSplitter>(this, MPanel, "Splitter");
    Splitter->SetAlign(alLeft);
    // Puts the splitter at the navigation bar's right edge, so that left alignment places it after
    // the bar it resizes and not before it.
    Splitter->SetLeft(NavBar->Left() + NavBar->Width());
    RightPager = make<TPageControl>(this, MPanel, "RightPager");
    RightPager->SetAlign(alRight);
    RightSplitter = make<TSplitter>(this, MPanel, "RightSplitter");
    RightSplitter->SetAlign(alRight);
    Pager = make<TPageControl>(this, MPanel, "Pager");
    Pager->SetAlign(alClient);
    Pager->SetTabHeight(30);

    AlertTimer = new TTimer(this);
    AlertTimer->SetName(QStringLiteral("AlertTimer"));
    AlertTimer->SetEnabled(false);
    AlertTimer->SetInterval(5000);
    // The timer switches itself off at its first tick, so enabling it gives a single tick after
    // 5000 ms, not a repeating one.
    AlertTimer->SetOnTimer([this](TObject*) { AlertTimer->SetEnabled(false); });

    btn_doc_search->OnClick = [this](TObject*) { btn_doc_searchClick(); };
    CloseAllBtn->OnClick = [this](TObject*) { CloseAllBtnClick(); };
    edit_doc_search->OnKeyUp = [this](TObject*, quint16& key, TShiftState) { edit_doc_searchKeyUp(key); };
    edit_business_search->OnKeyUp = [this](TObject*, quint16&, TShiftState) { edit_business_searchKeyUp(); };
    edit_goods_search->OnKeyPress = [this](TObject*, QChar&) { edit_goods_searchKeyPress(); };

    OnActivate = [this](TObject*) {
        FormActivate();
        m_appl.MainFormActivated();
    };
    OnShow = [this](TObject*) { FormShow(); };
    OnClose = [this](TObject*, TCloseAction& action) {
        HandleCloseRequest();
        action = caHide;  // the application object owns the window
    };
    // Must stay after the controls are made: it uses RightPager, RightSplitter and the three
    // search boxes.
    FormCreate();
}

TZMainForm::~TZMainForm()
{
    // The receiver set in RegisterMainForm holds a plain pointer to this window, so it must be
    // gone before the window is.
    posting::SetReceiver(nullptr);
}

void TZMainForm::FormCreate()
{
    TrayIcon = new TTrayIcon(this);
    TrayIcon->SetName(QStringLiteral("TrayIcon"));
    RightSplitter->SetVisible(false);
    RightPager->SetVisible(false);
    // A width of 0 marks the right pager as not in use; SetPagersVisible reads it to decide
    // whether to show the pager.
    RightPager->SetWidth(0);
    auto* page = new TTabSheet(this);
    // This one page is made once and reused: RightPagerClosePage hides it and does not delete it.
    page->SetPageControl(RightPager);
    page->SetAlign(alClient);
    page->SetVisible(false);
    page->SetTabVisible(false);
    page->SetTag(0);  // no form docked
    page->OnShow = [this](TObject*) { FormShow(); };
    for (TEdit* edit : {edit_goods_search, edit_business_search, edit_doc_search}) {
        edit->SetBorderStyle(bsSingle);
    }
}

void TZMainForm::FormActivate() {}

// The hints are translated at each show, so texts loaded after the window was made appear the next
// time. The right pager's page runs this too when it is shown.
void TZMainForm::FormShow()
{
    CloseAllBtn->SetHint(translate(QStringLiteral("Close All Forms")));
    CloseAllBtn->SetShowHint(true);
    RefreshAllBtn->SetHint(translate(QStringLiteral("Refresh All")));
    RefreshAllBtn->SetShowHint(true);
}

QString TZMainForm::translate(const QString& text) const
{
    // The local pointer holds the messages for as long as TranslateWith reads them.
    const TUMessagesPtr messages = MainMessages();
    return TranslateWith(messages.get(), text);
}

// --- The search boxes ---

namespace {
// A text between single quotes of a filter stands for itself.
QString quotedInner(QString text)
{
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// For OV_SEARCHDOC_B.FM the result is: call
// OpenFormTop("ptBrowse","OV_SEARCHDOC_B.FM;EMP=1","QRY.DATA"). The name goes in unchanged,
// between double quotes of the script.
QString browseCommand(const QString& resourceName)
{
    return QStringLiteral("call OpenFormTop(\"ptBrowse\",\"") + resourceName + QStringLiteral(";EMP=1\",\"QRY.DATA\")");
}
}  // namespace

// The wildcard * becomes the SQL wildcard %, so 12*7 gives FVALUE LIKE '%12%7%'. Plain text gets a
// % on both sides besides those of the final pattern: O'Neil gives FVALUE LIKE '%%O''Neil%%',
// where the doubled % matches the same as one. Quotes are doubled last, on the finished text.
QString TZMainForm::DocumentSearchCondition(const QString& boxText)
{
    QString t = boxText;
    if (!t.isEmpty()) {
        if (t.startsWith(QLatin1Char('=')))
            t.remove(0, 1);
        else if (t.contains(QLatin1Char('*')) || t.contains(QLatin1Char('%')))
            t.replace(QLatin1Char('*'), QLatin1Char('%'));
        else
            t = QLatin1Char('%') + t + QLatin1Char('%');
    }
    return QStringLiteral("FVALUE LIKE '%") + quotedInner(t) + QStringLiteral("%'");
}

// Looks the form up, runs the open command only when it is not there, then looks again, because
// the script hands back no form. The result is null when the lookup service is not set or the
// command opened nothing, so callers must test it before use.
TDForm* TZMainForm::findOrOpen(const QString& resourceName, const QString& openCommand)
{
    const ApplServices& s = m_appl.Services;
    if (!s.FindFormByResName)
        return nullptr;
    if (TDForm* form = s.FindFormByResName(resourceName))
        return form;
    if (s.RunScript && m_appl.MainContext)
        s.RunScript(openCommand, *m_appl.MainContext, Form());
    return s.FindFormByResName(resourceName);
}

// Without a BrowseFilter a search still opens its form but applies no condition.
void TZMainForm::filter(TDForm* form, const QString& condition)
{
    if (BrowseFilter)
        BrowseFilter(form, condition, 6);
}

void TZMainForm::focusSearchBox(TEdit* box)
{
    if (box->CanFocus())
        box->SetFocus();
    // With no selection and the caret at the end, the next key adds to the text instead of
    // replacing it.
    box->SetSelLength(0);
    box->SetSelStart(1000);  // the end
}

void TZMainForm::btn_doc_searchClick()
{
    // An empty box still opens the form and shows every document.
    const QString condition = DocumentSearchCondition(edit_doc_search->Text());
    TDForm* form = findOrOpen(QStringLiteral("OV_SEARCHDOC_B.FM"), browseCommand(QStringLiteral("OV_SEARCHDOC_B.FM")));
    if (form && m_appl.Services.BringFormToFront)
        m_appl.Services.BringFormToFront(form);
    filter(form, condition);
    // Comes last because opening a form or bringing it to the front can take the focus from the
    // box.
    focusSearchBox(edit_doc_search);
}

// Key 13 is Enter, the one key that starts this search. The key goes back to the caller as 0
// whichever it was.
void TZMainForm::edit_doc_searchKeyUp(quint16& key)
{
    if (key == 13)
        btn_doc_searchClick();
    key = 0;
}

// Searches again at each key released, so the list narrows while the user types. An emptied box
// returns early and leaves the last condition in place.
void TZMainForm::edit_business_searchKeyUp()
{
    const QString t = edit_business_search->Text();
    if (t.isEmpty())
        return;
    TDForm* form = findOrOpen(BusinessSearchForm, browseCommand(BusinessSearchForm));
    const TZThread* main = m_appl.MainContext;
    // The column to search depends on the application's project. Without a context or an
    // application the general TITLE column is used.
    const bool vovirev = main && main->Application && main->Application->ServerProjectName == QLatin1String("VOVIREV");
    const QString field = vovirev ? QStringLiteral("e_COUPLE.PERIGR") : QStringLiteral("TITLE");
    filter(form, field + QStringLiteral(" LIKE '%") + quotedInner(t) + QStringLiteral("%'"));
    focusSearchBox(edit_business_search);
}

// Typing abc into an empty box does nothing at a, then searches for a at the second key and for ab
// at the third.
void TZMainForm::edit_goods_searchKeyPress()
{
    // The box's text before the key pressed takes effect.
    const QString t = edit_goods_search->Text();
    if (t.isEmpty())
        return;
    TDForm* form = findOrOpen(GoodsSearchForm, browseCommand(GoodsSearchForm));
    if (form && m_appl.Services.ShowForm)
        m_appl.Services.ShowForm(form);
    filter(nullptr, QStringLiteral("TITLE LIKE '%") + quotedInner(t) + QStringLiteral("%'"));
    focusSearchBox(edit_goods_search);
}

// The ScreenUpdate service is called in pairs, true before the pages close and false after. The
// pair must be completed on an exception too, hence the catch, which then passes the exception on.
void TZMainForm::CloseAllBtnClick()
{
    const auto& bracket = m_appl.Services.ScreenUpdate;
    if (bracket)
        bracket(m_appl, true);
    try {
        m_appl.CloseAllPages();
    } catch (...) {
        if (bracket)
            bracket(m_appl, false);
        throw;
    }
    if (bracket)
        bracket(m_appl, false);
}

// --- MainFormPort ---

void TZMainForm::SetCaption(const QString& caption)
{
    TForm::SetCaption(caption);
}

void TZMainForm::LoadIcon(const QString& path)
{
    m_icon->LoadFromFile(path);
    TrayIcon->SetIcon(m_icon.get());  // the tray shows the application's icon
}

void TZMainForm::LoadWallpaper(const QString& path)
{
    m_wallpaper->LoadFromFile(path);
    Invalidate();
}

void TZMainForm::EnableHints()
{
    SetShowHint(true);
}

void TZMainForm::Show()
{
    TForm::Show();
    Activate();
}

void TZMainForm::Close()
{
    TForm::Close();
}

// The right pager is shown only when it has a width, so an unused one stays hidden. Hiding it
// while its width is 0 is not needed, as FormCreate already did so.
void TZMainForm::SetPagersVisible(bool visible)
{
    Pager->SetVisible(visible);
    if (RightPager->Width() > 0)
        RightPager->SetVisible(visible);
}

int TZMainForm::MainPagerPageCount() const
{
    return Pager->PageCount();
}

// Does nothing on an empty pager, so a caller may repeat it until MainPagerPageCount is 0. The
// docked form is deleted directly, before its page, without being asked whether it may close.
void TZMainForm::FreeFirstMainPage()
{
    if (Pager->PageCount() == 0)
        return;
    TTabSheet* page = Pager->Pages(0);
    Pager->SetActivePage(page);
    // The page's tag holds the form docked in it.
    if (page->Tag() > 0)
        delete reinterpret_cast<TComponent*>(page->Tag());
    delete page;
}

// Closes the docked form but keeps the page, hidden, for the next form. Unlike FreeFirstMainPage
// it goes through the form's Close, so the form's close handling runs.
void TZMainForm::RightPagerClosePage()
{
    if (RightPager->PageCount() == 0)
        return;
    TTabSheet* page = RightPager->Pages(0);
    if (page->Tag() > 0) {
        auto* form = reinterpret_cast<TCustomForm*>(page->Tag());
        // Cleared before Close, so that code run by the closing form already finds the page marked
        // as empty.
        page->SetTag(0);
        form->Close();
    }
    page->SetVisible(false);
    page->SetTabVisible(false);
}

// --- Notifications and the shutdown request ---

void TZMainForm::SetTreeNodeBold(const TTreeNode* node, bool bold)
{
    if (bold)
        m_boldNodes.insert(node);
    else
        m_boldNodes.erase(node);
    NavTree->Invalidate();
}

// A count of 3 turns Info into a bold "Info (3)"; a count of 0 gives the plain word again. The
// caption is rebuilt from the word each time, so old counts do not pile up. A null node is
// ignored.
void TZMainForm::refreshCounterCaption(TTreeNode* node, const QString& word, int count)
{
    if (!node)
        return;
    const QString text = translate(word);
    node->SetText(count > 0 ? text + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')') : text);
    SetTreeNodeBold(node, count > 0);
}

// The message says only which counter changed. The number itself is read from the window's field,
// so it must be set before the message is handled.
void TZMainForm::HandleUserMessage(qintptr wParam, qintptr /*lParam*/)
{
    switch (wParam) {
    case NoticeActivities:
        refreshCounterCaption(ActivitiesNode, QStringLiteral("Activities"), ActivitiesCount);
        break;
    case NoticeInfo:
        refreshCounterCaption(InfoNode, QStringLiteral("Info"), InfoCount);
        break;
    case NoticeSupport:
        refreshCounterCaption(SupportNode, QStringLiteral("Support"), SupportCount);
        break;
    case NoticeWarnings:
        refreshCounterCaption(WarningsNode, QStringLiteral("Warnings"), WarningsCount);
        break;
    case NoticeNewItems: {
        const TZThread* main = m_appl.MainContext;
        // No sound where the application is hosted on this computer.
        if (main && main->Application && main->Application->HostedHere)
            break;
        if (PlayNewItemsSound)
            PlayNewItemsSound();
        else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
        break;
    }
    default:
        break;
    }
}

void TZMainForm::HandleCloseRequest()
{
    // The shutdown steps below can lead to another close request; the flag makes that one return
    // at once instead of starting the sequence again.
    if (m_shuttingDown || !IsGuiMode())
        return;
    m_shuttingDown = true;
    // No key or mouse handling while the session ends.
    if (MessageHookId >= 0) {
        AppHook::Remove(MessageHookId);
        MessageHookId = -1;
    }
    try {
        // The order matters: the script's ShutDown runs before the session is ended, the
        // application object's own ShutDown follows, and the message loop is told to end last.
        if (m_appl.MainContext && m_appl.Services.RunScript)
            m_appl.Services.RunScript(QStringLiteral("call ShutDown()"), *m_appl.MainContext, nullptr);
        m_appl.EndSession();
        if (m_appl.MainContext)
            m_appl.ShutDown(*m_appl.MainContext);
        Application()->Terminate();
    } catch (const std::exception& error) {
        // The user sees a general message, while the details of the exception go to the log.
        ShowUserMessage(QStringLiteral("ERROR_IN_TERMINATE"), QString());
        m_appl.LogException(error);
    }
}

// Only stores the factory; the window is made when the application object calls it. The receiver
// is set after the constructor has finished, so no notice reaches a half-built window, and the
// destructor clears it.
void RegisterMainForm(TDAppl& appl)
{
    appl.Services.CreateMainForm = [](TDAppl& owner) -> std::unique_ptr<MainFormPort> {
        auto form = std::make_unique<TZMainForm>(owner);
        TZMainForm* window = form.get();
        posting::SetReceiver([window](qintptr wParam, qintptr lParam) { window->HandleUserMessage(wParam, lParam); });
        return form;
    };
}

}  // namespace zentra
