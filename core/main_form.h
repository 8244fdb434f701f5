#pragma once
// TZMainForm: the one main window of a client session. It frames the tool bar with the
// search boxes, the navigation bar, the main pager of docked forms and the right pager of
// side forms, and it is the process's inbox for the shutdown request and for the
// unread-item notifications other threads post (PostToMainThread).

#include "core/appl_services.h"
#include "platform/ui/forms.h"

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_set>

namespace zentra {

class TButton;
class TEdit;
class TLabel;
class TPageControl;
class TPanel;
class TSplitter;
class TTabSheet;
class TTimer;
class TTreeNode;
class TTreeView;
class TTrayIcon;
class TPicture;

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

    // A posted notification (wParam 200 to 204); other codes change nothing.
    void HandleUserMessage(qintptr wParam, qintptr lParam);
    // The shutdown request: in interactive mode "call ShutDown()", the session end and
    // the shutdown; a failure shows "ERROR_IN_TERMINATE". The window closes in every case.
    void HandleCloseRequest();

    // Unread counters, written by the unread-items check on any thread and read when the
    // posted notification arrives.
    std::atomic<int> ActivitiesCount{0}, InfoCount{0}, SupportCount{0}, WarningsCount{0};
    // Navigation-tree nodes whose captions carry the counters; set by the menu runtime
    // when it adds the items "ACTIVITIES", "INFOS", "SUPPORT", "WARNS". Not owned.
    TTreeNode* ActivitiesNode = nullptr;
    TTreeNode* InfoNode = nullptr;
    TTreeNode* SupportNode = nullptr;
    TTreeNode* WarningsNode = nullptr;
    // Whether the node is drawn bold (a node with unread items).
    bool IsNodeBold(const TTreeNode* node) const { return m_boldNodes.count(node) > 0; }
    void SetTreeNodeBold(const TTreeNode* node, bool bold);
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

    // Components (published names of the window).
    TPanel* Toolbar;
    TLabel* Label1;
    TPanel* BtnNewPanel;
    TButton* btn_new;
    TPanel* Toolbar_goods;
    TEdit* edit_goods_search;
    TPanel* Toolbar_business;
    TEdit* edit_business_search;
    TPanel* Toolbar_doc;
    TEdit* edit_doc_search;
    TButton* btn_doc_search;
    TPanel* CloseAllPanel;
    TButton* CloseAllBtn;
    TButton* RefreshAllBtn;
    TPanel* MPanel;
    TPanel* NavBar;
    TTreeView* NavTree;  // "__NAVBAR"
    TSplitter* Splitter;
    TSplitter* RightSplitter;
    TPageControl* Pager;
    TPageControl* RightPager;
    TTimer* AlertTimer;
    TTrayIcon* TrayIcon;

    // The window icon and the wallpaper picture (empty until loaded).
    TPicture* Icon() const { return m_icon.get(); }
    TPicture* Wallpaper() const { return m_wallpaper.get(); }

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

    TDAppl& m_appl;
    std::unordered_set<const TTreeNode*> m_boldNodes;
    std::unique_ptr<TPicture> m_icon, m_wallpaper;
    bool m_shuttingDown = false;
};

// Registers the main window with the application object (its CreateMainForm service) and
// makes it the receiver of PostToMainThread.
void RegisterMainForm(TDAppl& appl);

}  // namespace zentra
