#pragma once
// TZMainForm: the one main window of a client session. It frames the tool bar with the
// search boxes, the navigation bar, the main pager of docked forms and the right pager of
// side forms, and it is the process's inbox for the shutdown request and for the
// unread-item notifications other threads post (PostToMainThread).

#include "application/appl_services.h"
#include "platform/ui/forms.h"
#include "shell/input_idle.h"
#include "web/web_page_menu.h"

#include <atomic>
#include <functional>
#include <memory>

namespace zentra {

class DesktopAlert;
class TEdit;
class TGlowButton;
class TImage;
class TLabel;
class TMenuItem;
class TPageControl;
class TPanel;
class TPopupMenu;
class TSplitter;
class TTabSheet;
class TTimer;
class TTreeNode;
class TTreeView;
class TTrayIcon;
class TPicture;
class TZNavBar;
class TZPagers;

// The caption and command text the main menu gives an action code.
struct MenuAction {
    QString Caption;
    QString Command;
};

// The codes posted with PostToMainThread (as wParam) that the window handles.
enum MainFormNotice : int {
    NoticeActivities = 200,
    NoticeInfo = 201,
    NoticeSupport = 202,
    NoticeNewItems = 203,
    NoticeWarnings = 204,
};

class TZMainForm : public TForm, public MainFormPort {
public:
    explicit TZMainForm(TDAppl& appl);
    ~TZMainForm() override;

    // --- MainFormPort ---
    void SetCaption(const QString& caption) override;
    void LoadIcon(const QString& path) override;
    void LoadWallpaper(const QString& path) override;
    void EnableHints() override;
    void Show() override;
    void Close() override;
    void SetPagersVisible(bool visible) override;
    int MainPagerPageCount() const override;
    void FreeFirstMainPage() override;
    void RightPagerClosePage() override;
    FormDock* Dock() override;
    void LockRedraw(bool begin) override;
    void FoldNavigationBar() override;
    void CollapseRightPage(int width) override;
    void SetUnreadCounters(int activities, int info, int support, int warnings) override;
    void ShowDesktopAlert(const QString& text) override;
    // The alert window, made at its first message; none before.
    DesktopAlert* Alert() const { return m_alert.get(); }
    int IdleSeconds() const override { return m_idleWatch.IdleSeconds(); }
    QStringList MachinePositionKeys() const override { return MachinePositions; }

    TZPagers* Pagers() const { return m_pagers; }

    // A posted notification (wParam 200 to 204); other codes change nothing.
    void HandleUserMessage(qintptr wParam, qintptr lParam);
    // The shutdown request: in interactive mode "call ShutDown()", the session end and
    // the shutdown; a failure shows "ERROR_IN_TERMINATE". The window closes in every case.
    void HandleCloseRequest();

    // Unread counters, written by the unread-items check on any thread and read when the
    // posted notification arrives.
    std::atomic<int> ActivitiesCount{0}, InfoCount{0}, SupportCount{0}, WarningsCount{0};
    // Navigation-tree nodes whose captions carry the counters, remembered when the
    // navigation bar adds the items "ACTIVITIES", "INFOS", "SUPPORT", "WARNS". Not owned;
    // a rebuilt bar replaces them.
    TTreeNode* ActivitiesNode = nullptr;
    TTreeNode* InfoNode = nullptr;
    TTreeNode* SupportNode = nullptr;
    TTreeNode* WarningsNode = nullptr;
    // Main-menu items the tool bars file actions under ("ACTIVITIES", "CATALOGS", "INFOS").
    TRef<TMenuItem> ActivitiesItem, CatalogsItem, InfosItem;
    // Rebuilds the navigation bar from the main menu and remembers the named items.
    void BuildNavBar();
    // The caption and command of an action code; the menu runtime registers it.
    std::function<MenuAction(const QString& code)> LookupMenuAction;
    // The main menu as the web pages show it, published each time the menu is made.
    const std::shared_ptr<TWebMenuSnapshot> WebMenu = std::make_shared<TWebMenuSnapshot>();
    // Machine positions of the user (OV_POS keys), found while the tool bars are prepared.
    QStringList MachinePositions;
    // The application's message hook (id of AppHook::Install), removed at shutdown; -1: none.
    int MessageHookId = -1;
    // Plays the new-items sound; a test may replace it.
    std::function<void()> PlayNewItemsSound;

    // --- The search boxes ---
    // The document search's filter: "=ABC" is taken literally, a text with "*" or "%" is a
    // pattern ("*" becomes "%"), any other text is searched anywhere.
    static QString DocumentSearchCondition(const QString& boxText);
    // The search forms the tool bars name (the tool bars' preparation may change them).
    QString BusinessSearchForm = QStringLiteral("OV_BUSINESS_SEARCH.FM");
    QString GoodsSearchForm = QStringLiteral("OV_GOODS_SEARCH.FM");
    // Filters a browse form (null: the current top form) with a condition and a mode; the
    // script library registers it.
    std::function<void(TDForm* form, const QString& condition, int mode)> BrowseFilter;
    void btn_doc_searchClick();
    void edit_doc_searchKeyUp(quint16& key);
    void edit_business_searchKeyUp();
    void edit_goods_searchKeyPress();
    // "Close All Forms": every docked page closes inside one screen-update bracket.
    void CloseAllBtnClick();
    // "Refresh All": the project resource files of the main application, from its server.
    void RefreshAllBtnClick();
    // The "new" button opens its drop-down menu.
    void btn_newClick();
    // Macro playback of a playlist of documents (keys of OV_DOC rows), filled by the
    // recording built-in; each finished file starts the next document's recording.
    int PlaylistIndex = 0;
    int PlaylistCount = 0;
    QStringList Playlist;
    // The macro recorder's playback of a file, and the fetch of a document's file from the
    // server into a folder; the layers that own them register these.
    std::function<void(const QString& path)> PlayMacroFile;
    std::function<void(const QString& fileName, const QString& folder)> FetchDocumentFile;
    void MacroRecorder1PlaybackFinished();
    // Dragging the right splitter or collapsing the navigation bar realigns the pages.
    void RightSplitterMoved();
    void NavBarMouseDown(int x, int y);
    void NavBarCollapsChange();

    // Components (published names of the window).
    TPanel* Toolbar;
    TLabel* Label1;
    TPanel* BtnNewPanel;
    TGlowButton* btn_new;
    TPopupMenu* popup_new;
    TPanel* Toolbar_goods;
    TEdit* edit_goods_search;
    TPanel* Toolbar_business;
    TEdit* edit_business_search;
    TPanel* Toolbar_doc;
    TEdit* edit_doc_search;
    TGlowButton* btn_doc_search;
    TPanel* CloseAllPanel;
    TGlowButton* CloseAllBtn;
    TGlowButton* RefreshAllBtn;
    TPanel* MPanel;
    TZNavBar* NavBar;
    // The "__NAVBAR" tree that the built-ins collapsing its nodes remember; null until then.
    TTreeView* NavTree = nullptr;
    TSplitter* Splitter;
    TSplitter* RightSplitter;
    TPageControl* Pager;
    TPageControl* RightPager;
    TTimer* AlertTimer;
    TTrayIcon* TrayIcon;

    // The window icon (empty until loaded) and the hidden wallpaper picture control
    // "wallpaper" (null until loaded).
    TPicture* Icon() const { return m_icon.get(); }
    TImage* Wallpaper() const { return m_wallpaper; }

private:
    void FormCreate();
    void FormActivate();
    void FormShow();
    void refreshCounterCaption(TTreeNode* node, const QString& word, int count);
    QString translate(const QString& text) const;
    // The open form of that resource, opened by `openCommand` first when there is none.
    TDForm* findOrOpen(const QString& resourceName, const QString& openCommand);
    void filter(TDForm* form, const QString& condition);
    void focusSearchBox(TEdit* box);
    void screenUpdate(bool begin);

    TDAppl& m_appl;
    TZPagers* m_pagers;
    std::unique_ptr<TPicture> m_icon;
    TImage* m_wallpaper = nullptr;
    bool m_shuttingDown = false;
    TInputIdleWatch m_idleWatch;
    std::unique_ptr<DesktopAlert> m_alert;
};

// Registers the main window with the application object (its CreateMainForm,
// PrepareToolbars and ScreenUpdate services) and makes it the receiver of PostToMainThread.
void RegisterMainForm(TDAppl& appl);

}  // namespace zentra
