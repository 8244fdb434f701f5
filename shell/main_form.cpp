#include "shell/main_form.h"
#include "platform/base/log_sink.h"
#include "shell/desktop_alert.h"

#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "shell/appl_hook.h"
#include "shell/main_form_menu_item.h"
#include "shell/main_form_tray_icon.h"
#include "shell/main_pagers.h"
#include "shell/menu_main.h"
#include "shell/nav_bar.h"
#include "shell/shared_dialogs.h"
#include "shell/tool_bars.h"

#include <QApplication>
#include <QIcon>
#include <QSet>
#include <QStyle>

namespace zentra {

namespace {

// The windows the tools open beside the forms (the code editor among them) are closed
// before the program ends, each asking for its own changes: one the user keeps open keeps
// the program running.
bool closeToolWindows()
{
    QSet<QWidget*> forms;
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (TCustomForm* form = Screen()->Forms(i); form && form->Peer())
            forms.insert(form->Peer()->Widget()->window());
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isWindow() || forms.contains(window) || window->windowType() == Qt::Popup
            || window->windowType() == Qt::ToolTip)
            continue;
        if (!window->close() && window->isVisible())
            return false;
    }
    return true;
}

constexpr TColor PanelStylerColor = 0xA0704A;

template <class T>
T* make(TComponent* owner, TWinControl* parent, const char* name)
{
    auto* control = new T(owner);
    control->SetName(QString::fromLatin1(name));
    control->SetParent(parent);
    return control;
}

TPanel* makeToolbarPanel(TComponent* owner, TWinControl* parent, const char* name, TAlign align, int width)
{
    auto* panel = make<TPanel>(owner, parent, name);
    panel->SetCaption(QString());
    panel->SetBevelOuter(bvNone);
    panel->SetParentColor(true);
    // Left-aligned panels line up in the order they are made: each starts past the last.
    if (align == alLeft) {
        int right = 0;
        for (int i = 0; i < parent->ControlCount(); ++i) {
            const TControl* sibling = parent->Controls(i);
            if (sibling != panel && sibling->Align() == alLeft)
                right = std::max(right, sibling->Left() + sibling->Width());
        }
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

// The picture of the desktop's icon theme for the button's action, else the style's own;
// the letter stays where there is no picture (a process without widgets).
void giveIcon(TGlowButton* button, const char* themeName, QStyle::StandardPixmap fallback)
{
    auto* widgets = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!widgets)
        return;
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName), widgets->style()->standardIcon(fallback));
    if (icon.isNull())
        return;
    button->SetIcon(icon);
    button->SetCaption(QString());
}

}  // namespace

TZMainForm::TZMainForm(TDAppl& appl) : TForm(nullptr), m_appl(appl), m_icon(std::make_unique<TPicture>())
{
    SetName(QStringLiteral("ZMainForm"));
    // The application's main form is this window, not the first run-time form that the
    // framework's application object happens to own: the recorder and the player measure
    // the pointer in it, and dialogs take it as their owner.
    Application()->SetMainForm(this);
    SetFormStyle(fsMDIForm);
    SetWindowState(wsMaximized);
    SetBounds(0, 0, 1024, 700);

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
    // The caption keeps a margin from the window's right edge: the label is its text's
    // width and a little more, the text at its left.
    const int captionWidth = Label1->Width();
    Label1->SetAutoSize(false);
    Label1->SetAlignment(taLeftJustify);
    Label1->SetWidth(captionWidth + 12);

    BtnNewPanel = makeToolbarPanel(this, Toolbar, "BtnNewPanel", alLeft, 150);
    btn_new = make<TGlowButton>(this, BtnNewPanel, "btn_new");
    btn_new->SetBounds(6, 8, 138, 25);
    btn_new->SetCaption(QStringLiteral("New"));
    popup_new = new TPopupMenu(this);
    popup_new->SetName(QStringLiteral("popup_new"));
    btn_new->SetDropDownMenu(popup_new);
    btn_new->SetDropDownButton(true);
    Toolbar_goods = makeToolbarPanel(this, Toolbar, "Toolbar_goods", alLeft, 185);
    edit_goods_search = makeSearchBox(this, Toolbar_goods, "edit_goods_search", "Search for a Good!");
    Toolbar_business = makeToolbarPanel(this, Toolbar, "Toolbar_business", alLeft, 185);
    edit_business_search =
        makeSearchBox(this, Toolbar_business, "edit_business_search", "Search for a Business Partener!");
    Toolbar_doc = makeToolbarPanel(this, Toolbar, "Toolbar_doc", alLeft, 215);
    edit_doc_search = makeSearchBox(this, Toolbar_doc, "edit_doc_search", "Search for a Document!");
    btn_doc_search = make<TGlowButton>(this, Toolbar_doc, "btn_doc_search");
    btn_doc_search->SetBounds(180, 8, 28, 25);
    btn_doc_search->SetCaption(QStringLiteral("..."));
    CloseAllPanel = makeToolbarPanel(this, Toolbar, "CloseAllPanel", alRight, 70);
    CloseAllBtn = make<TGlowButton>(this, CloseAllPanel, "CloseAllBtn");
    CloseAllBtn->SetBounds(4, 8, 28, 25);
    CloseAllBtn->SetCaption(QStringLiteral("X"));
    giveIcon(CloseAllBtn, "window-close", QStyle::SP_DialogCloseButton);
    RefreshAllBtn = make<TGlowButton>(this, CloseAllPanel, "RefreshAllBtn");
    RefreshAllBtn->SetBounds(36, 8, 28, 25);
    RefreshAllBtn->SetCaption(QStringLiteral("R"));
    giveIcon(RefreshAllBtn, "view-refresh", QStyle::SP_BrowserReload);

    MPanel = makeToolbarPanel(this, this, "MPanel", alClient, 0);
    NavBar = make<TZNavBar>(this, MPanel, "NavBar");
    NavBar->SetAlign(alLeft);
    Splitter = make<TSplitter>(this, MPanel, "Splitter");
    Splitter->SetAlign(alLeft);
    Splitter->SetLeft(NavBar->Left() + NavBar->Width());
    RightPager = make<TPageControl>(this, MPanel, "RightPager");
    RightPager->SetAlign(alRight);
    RightSplitter = make<TSplitter>(this, MPanel, "RightSplitter");
    RightSplitter->SetAlign(alRight);
    Pager = make<TPageControl>(this, MPanel, "Pager");
    Pager->SetAlign(alClient);
    Pager->SetTabHeight(30);
    Pager->SetTabWidth(100);
    Pager->SetCloseButton(true);
    Pager->SetFreeOnClose(true);
    RightPager->SetCloseButton(true);
    m_pagers = new TZPagers(appl, this, MPanel, Pager, RightPager, RightSplitter);
    Pager->OnClosePage = [this](TObject*, int index, bool& allow) { m_pagers->PageClosePage(index, allow); };
    Pager->OnClosedPage = [this](TObject*, int) { screenUpdate(false); };
    RightPager->OnClosePage = [this](TObject*, int, bool& allow) { m_pagers->RightPagerClosePage(allow); };
    RightPager->OnClosedPage = [this](TObject*, int) { screenUpdate(false); };
    RightSplitter->OnMoved = [this](TObject*) { RightSplitterMoved(); };
    NavBar->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) { NavBarMouseDown(x, y); };
    NavBar->OnCollapsChange = [this](TObject*) { NavBarCollapsChange(); };

    AlertTimer = new TTimer(this);
    AlertTimer->SetName(QStringLiteral("AlertTimer"));
    AlertTimer->SetEnabled(false);
    AlertTimer->SetInterval(5000);
    AlertTimer->SetOnTimer([this](TObject*) { AlertTimer->SetEnabled(false); });

    btn_doc_search->OnClick = [this](TObject*) { btn_doc_searchClick(); };
    btn_new->OnClick = [this](TObject*) { btn_newClick(); };
    CloseAllBtn->OnClick = [this](TObject*) { CloseAllBtnClick(); };
    RefreshAllBtn->OnClick = [this](TObject*) { RefreshAllBtnClick(); };
    edit_doc_search->OnKeyUp = [this](TObject*, quint16& key, TShiftState) { edit_doc_searchKeyUp(key); };
    edit_business_search->OnKeyUp = [this](TObject*, quint16&, TShiftState) { edit_business_searchKeyUp(); };
    edit_goods_search->OnKeyPress = [this](TObject*, QChar&) { edit_goods_searchKeyPress(); };

    OnActivate = [this](TObject*) {
        FormActivate();
        m_appl.MainFormActivated();
    };
    OnShow = [this](TObject*) { FormShow(); };
    // Edits are not lost by closing the window: each form with changes asks first, and
    // keeping one keeps the program running.
    OnCloseQuery = [this](TObject*, bool& canClose) {
        canClose = m_shuttingDown || (m_pagers->CloseFormsWithChanges() && closeToolWindows());
    };
    OnClose = [this](TObject*, TCloseAction& action) {
        HandleCloseRequest();
        action = caHide;  // the application object owns the window
    };
    FormCreate();
}

TZMainForm::~TZMainForm()
{
    // The hook holds the application object: it goes with the window, not only at shutdown.
    if (MessageHookId >= 0)
        AppHook::Remove(MessageHookId);
    m_appl.State<MainThreadPosts>().SetReceiver(nullptr);
    Screen()->OnActiveFormChange = nullptr;
}

void TZMainForm::FormCreate()
{
    TrayIcon = new TTrayIcon(this);
    TrayIcon->SetName(QStringLiteral("TrayIcon"));
    // The active form's window stays in front of the others.
    Screen()->OnActiveFormChange = [this](TObject*) { m_pagers->ActiveFormChange(); };
    // The panel styler's office blue replaces the resource's white: the white caption
    // shows on it, and the panels of the bar follow their parent's colour.
    Toolbar->SetColor(PanelStylerColor);
    RightSplitter->SetVisible(false);
    RightPager->SetVisible(false);
    RightPager->SetWidth(0);
    auto* page = new TDockPage(this);
    page->SetPageControl(RightPager);
    page->SetAlign(alClient);
    page->SetVisible(false);
    page->SetTabVisible(false);
    page->OnShow = [this](TObject*) { FormShow(); };
    for (TEdit* edit : {edit_goods_search, edit_business_search, edit_doc_search}) {
        edit->SetBorderStyle(bsSingle);
        edit->SetColor(clWhite);
    }
    TZPagers::StyleGlowButtons(Toolbar);
}

void TZMainForm::FormActivate() {}

void TZMainForm::screenUpdate(bool begin)
{
    if (m_appl.Services.ScreenUpdate)
        m_appl.Services.ScreenUpdate(m_appl, begin);
    else
        m_pagers->LockMainFormRedraw(begin);
}

FormDock* TZMainForm::Dock()
{
    return m_pagers;
}

void TZMainForm::LockRedraw(bool begin)
{
    m_pagers->LockMainFormRedraw(begin);
}

void TZMainForm::CollapseRightPage(int width)
{
    screenUpdate(true);
    // Only a page that is open narrows: a closed one keeps its zero width.
    if (RightPager->Width() > 0)
        RightPager->SetWidth(width);
    screenUpdate(false);
}

void TZMainForm::FoldNavigationBar()
{
    if (!NavBar)
        return;
    // The bar's change handler closes the screen-update bracket that a press on its
    // collapse button opens; collapsing it from here opens that bracket as the press would.
    if (!NavBar->Collapsed()) {
        screenUpdate(true);
        NavBar->SetCollapsed(true);
    }
    NavTree = NavBar->ActiveTree();
    if (!NavTree)
        return;
    TTreeNodes* nodes = NavTree->Items();
    for (int i = 0; i < nodes->RootCount(); ++i)
        nodes->Root(i)->Collapse(true);
}

void TZMainForm::BuildNavBar()
{
    ActivitiesNode = InfoNode = SupportNode = WarningsNode = nullptr;
    ActivitiesItem = CatalogsItem = InfosItem = nullptr;
    NavBar->CollapsedCaption = translate(QStringLiteral("Collapsed"));
    NavBar->OnNodeAdded = [this](TMenuItem* item, TTreeNode* node) {
        const QString& name = item->Name();
        if (name == QLatin1String("ACTIVITIES")) {
            ActivitiesNode = node;
            ActivitiesItem = item;
        } else if (name == QLatin1String("INFOS")) {
            InfoNode = node;
            InfosItem = item;
        } else if (name == QLatin1String("CATALOGS")) {
            CatalogsItem = item;
        } else if (name == QLatin1String("WARNS")) {
            WarningsNode = node;
        } else if (name == QLatin1String("SUPPORT")) {
            SupportNode = node;
        }
    };
    NavBar->Build(Menu());
    // A top-level entry becomes a panel, not a node: the system's "Views" is found by name.
    if (TMenu* menu = Menu(); menu && !CatalogsItem)
        for (int i = 0; i < menu->Items()->Count(); ++i)
            if (menu->Items()->Items(i)->Name() == QLatin1String("CATALOGS"))
                CatalogsItem = menu->Items()->Items(i);
    // Captions of nodes with unread items.
    HandleUserMessage(NoticeActivities, 0);
    HandleUserMessage(NoticeInfo, 0);
}

void TZMainForm::btn_newClick()
{
    btn_new->DoDropDown();
}

void TZMainForm::RightSplitterMoved()
{
    screenUpdate(true);
    m_pagers->RealignPages();
    screenUpdate(false);
}

void TZMainForm::NavBarMouseDown(int x, int y)
{
    // A press on the collapse button opens the bracket the collapse change closes.
    if (NavBar->CollapseButtonRect().Contains({x, y}))
        screenUpdate(true);
}

void TZMainForm::NavBarCollapsChange()
{
    m_pagers->RealignPages();
    screenUpdate(false);
}

void TZMainForm::MacroRecorder1PlaybackFinished()
{
    if (PlaylistIndex >= PlaylistCount - 1) {
        PlaylistCount = 0;
        PlaylistIndex = 0;
        Playlist.clear();
        return;
    }
    ++PlaylistIndex;
    TZThread* main = m_appl.MainContext;
    if (!main || !main->Application || !m_appl.Services.SelectRows)
        return;
    const QList<ResultRow> rows =
        m_appl.Services.SelectRows(*main, {QStringLiteral("SELECT FILE_NAME FROM OV_DOC WHERE (OV_DOC=")
                                           + Playlist.value(PlaylistIndex) + QLatin1Char(')')});
    const QString fileName = rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("FILE_NAME"));
    const QString myEdits = main->Application->MyEditsFolder;
    if (FetchDocumentFile)
        FetchDocumentFile(fileName, myEdits);
    if (PlayMacroFile)
        PlayMacroFile(ResolvePath(myEdits + QLatin1Char('\\') + fileName));
}

void TZMainForm::RefreshAllBtnClick()
{
    TZThread* main = m_appl.MainContext;
    if (!main || !main->Application)
        return;
    if (!m_appl.Services.RefreshResourceFolder) {
        m_appl.WriteTrace(QStringLiteral("RefreshAllBtnClick: the project resource files are not available"));
        return;
    }
    m_appl.Services.RefreshResourceFolder(*main, main->Application->ServerAddress);
}

void TZMainForm::FormShow()
{
    CloseAllBtn->SetHint(translate(QStringLiteral("Close All Forms")));
    CloseAllBtn->SetShowHint(true);
    RefreshAllBtn->SetHint(translate(QStringLiteral("Refresh All")));
    RefreshAllBtn->SetShowHint(true);
}

QString TZMainForm::translate(const QString& text) const
{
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

QString browseCommand(const QString& resourceName)
{
    return QStringLiteral("call OpenFormTop(\"ptBrowse\",\"") + resourceName + QStringLiteral(";EMP=1\",\"QRY.DATA\")");
}
}  // namespace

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

void TZMainForm::filter(TDForm* form, const QString& condition)
{
    if (BrowseFilter)
        BrowseFilter(form, condition, 6);
}

void TZMainForm::focusSearchBox(TEdit* box)
{
    if (box->CanFocus())
        box->SetFocus();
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
    focusSearchBox(edit_doc_search);
}

void TZMainForm::edit_doc_searchKeyUp(quint16& key)
{
    if (key == 13)
        btn_doc_searchClick();
    key = 0;
}

void TZMainForm::edit_business_searchKeyUp()
{
    const QString t = edit_business_search->Text();
    if (t.isEmpty())
        return;
    TDForm* form = findOrOpen(BusinessSearchForm, browseCommand(BusinessSearchForm));
    const TZThread* main = m_appl.MainContext;
    const bool vovirev = main && main->Application && main->Application->ServerProjectName == QLatin1String("VOVIREV");
    const QString field = vovirev ? QStringLiteral("e_COUPLE.PERIGR") : QStringLiteral("TITLE");
    filter(form, field + QStringLiteral(" LIKE '%") + quotedInner(t) + QStringLiteral("%'"));
    focusSearchBox(edit_business_search);
}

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

void TZMainForm::CloseAllBtnClick()
{
    screenUpdate(true);
    try {
        m_appl.CloseAllPages();
    } catch (...) {
        screenUpdate(false);
        throw;
    }
    screenUpdate(false);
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
    if (!m_wallpaper) {
        // Hidden in front of everything, filling the client area.
        m_wallpaper = make<TImage>(this, this, "wallpaper");
        m_wallpaper->SetVisible(false);
        m_wallpaper->SetAlign(alClient);
        m_wallpaper->SetStretch(true);
        m_wallpaper->BringToFront();
    }
    m_wallpaper->Picture()->LoadFromFile(path);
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

void TZMainForm::FreeFirstMainPage()
{
    if (Pager->PageCount() == 0)
        return;
    TTabSheet* page = Pager->Pages(0);
    Pager->SetActivePage(page);
    delete page;  // with the form docked in it
}

void TZMainForm::RightPagerClosePage()
{
    // As the tab's close button does it.
    if (RightPager->PageCount() > 0)
        RightPager->ClosePage(0);
}

// --- Notifications and the shutdown request ---

void TZMainForm::refreshCounterCaption(TTreeNode* node, const QString& word, int count)
{
    if (!node)
        return;
    const QString text = translate(word);
    node->SetText(count > 0 ? text + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')') : text);
    node->SetBold(count > 0);
}

void TZMainForm::SetUnreadCounters(int activities, int info, int support, int warnings)
{
    ActivitiesCount = activities;
    InfoCount = info;
    SupportCount = support;
    WarningsCount = warnings;
}

void TZMainForm::ShowDesktopAlert(const QString& text)
{
    // A window needs the widgets' application; a process without one keeps the trace line.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        LogTrace(QStringLiteral("alert: ") + text);
        return;
    }
    if (!m_alert)
        m_alert = std::make_unique<DesktopAlert>();
    m_alert->Show(text);
}

void TZMainForm::HandleUserMessage(qintptr wParam, qintptr /*lParam*/)
{
    switch (wParam) {
    case NoticeActivities: refreshCounterCaption(ActivitiesNode, QStringLiteral("Activities"), ActivitiesCount); break;
    case NoticeInfo: refreshCounterCaption(InfoNode, QStringLiteral("Info"), InfoCount); break;
    case NoticeSupport: refreshCounterCaption(SupportNode, QStringLiteral("Support"), SupportCount); break;
    case NoticeWarnings: refreshCounterCaption(WarningsNode, QStringLiteral("Warnings"), WarningsCount); break;
    case NoticeNewItems: {
        const TZThread* main = m_appl.MainContext;
        if (main && main->Application && main->Application->HostedHere)
            break;
        if (PlayNewItemsSound)
            PlayNewItemsSound();
        else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
        break;
    }
    default: break;
    }
}

void TZMainForm::HandleCloseRequest()
{
    if (m_shuttingDown || !IsGuiMode())
        return;
    m_shuttingDown = true;
    // No key or mouse handling while the session ends.
    if (MessageHookId >= 0) {
        AppHook::Remove(MessageHookId);
        MessageHookId = -1;
    }
    // The application's own end (a headless run's, a terminal's) closes its window after
    // the session has ended: ending it again would log out twice.
    if (m_appl.ClosingMainFormAtShutDown())
        return;
    try {
        if (m_appl.MainContext && m_appl.Services.RunScript)
            m_appl.Services.RunScript(QStringLiteral("call ShutDown()"), *m_appl.MainContext, nullptr);
        m_appl.EndSession();
        if (m_appl.MainContext)
            m_appl.ShutDown(*m_appl.MainContext);
        Application()->Terminate();
    } catch (const std::exception& error) {
        ShowUserMessage(QStringLiteral("ERROR_IN_TERMINATE"), QString());
        m_appl.LogException(error);
    }
}

void RegisterMainForm(TDAppl& appl)
{
    appl.Services.CreateMainForm = [](TDAppl& owner) -> std::unique_ptr<MainFormPort> {
        auto form = std::make_unique<TZMainForm>(owner);
        TZMainForm* window = form.get();
        owner.State<MainThreadPosts>().SetReceiver(
            [window](qintptr wParam, qintptr lParam) { window->HandleUserMessage(wParam, lParam); });
        // Keys and the wheel of an interactive client pass the application's hook first.
        if (IsGuiMode())
            window->MessageHookId = BindAppMessageHook(owner);
        return form;
    };
    RegisterToolbars(appl);
    RegisterMainMenu(appl);
    // The screen-update bracket nests on the window's redraw lock; the script library may
    // put its own in the slot (it skips the lock while the user interface is suppressed).
    appl.Services.ScreenUpdate = [](TDAppl& owner, bool begin) {
        if (owner.MainForm)
            owner.MainForm->LockRedraw(begin);
    };
}

}  // namespace zentra
