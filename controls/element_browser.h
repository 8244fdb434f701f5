#pragma once
// The browser page: a frame holding the page area (TBrowserView) and a status bar of one
// 50-pixel panel below it. It shows local HTML files and HTML texts itself; a web address
// (http, https, mailto) goes to the user's own browser, and the page shows it as a link.
// Local files come only from the folders the frame is given (the application's folders):
// a script, a form record or a link in a page cannot show other files of the computer.
// It is also a designable element of form files (its address is stored), and the page
// of the main window that the built-in "Browse" opens.

#include "controls/element_contract.h"
#include "platform/ui/ext_controls.h"

#include <QUrl>

#include <functional>
#include <vector>

namespace zentra {

class TBrowserView;
class TStatusBar;

class TBrowseFrame : public TPanel, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TBrowseFrame(TComponent* owner);

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Browser : ") + Name(); }

    // The address a form file opens the page on (stored); empty: a blank page.
    QString Address;
    // Where local pages (and the pictures they show) may come from; without folders every
    // local page is refused. Kept by the page area, which reads the pictures.
    const QStringList& Folders() const;
    void SetFolders(const QStringList& folders);
    // Opens a web address in the user's browser; true when it did. Set by the frame to
    // the desktop's handler in interactive mode and to nothing otherwise; tests replace it.
    std::function<bool(const QUrl&)> OpenExternal;

    // Shows the address: a local file (a path, "file://" + path; backslashes and any case),
    // a web address, or "about:blank". A new address drops the pages ahead of the current
    // one. Raises Exception naming the address when it is refused (outside the folders,
    // an unknown scheme) or the file cannot be read; the page then keeps what it showed.
    void Navigate(const QString& address);
    bool CanGoBack() const { return m_current > 0; }
    bool CanGoForward() const { return m_current + 1 < int(m_history.size()); }
    // Back and forward through the pages shown; false when there is none that way.
    // Refresh opens a web address in the user's browser again; back and forward do not.
    bool GoBack();
    bool GoForward();
    // Shows the current address again (a changed file shows its new content).
    void Refresh();

    // The address of the page shown (the file's real path for a local page).
    QString LocationUrl() const;
    // The page's title, else its address.
    QString LocationName() const;
    TBrowserView* View() const { return m_view; }
    TStatusBar* StatusBar() const { return m_status; }

    // After each page shown, and when the text of the status bar changes.
    TNotifyEvent OnNavigateComplete;
    TNotifyEvent OnStatusTextChange;

protected:
    void Loaded() override;

private:
    struct Page {
        QString address;  // as shown: a real path, a web address or "about:blank"
    };
    // Shows the page; raises (the page unchanged) when it cannot. A web address or a
    // document goes to its program only with `openOutside` (not when the user steps back
    // or forward onto it: the page then offers the link).
    void show(const Page& page, bool openOutside);
    void linkClicked(const QUrl& url);
    void setStatus(const QString& text);
    // The page for an address; raises when it is refused.
    Page pageOf(const QString& address) const;

    TBrowserView* m_view;
    TStatusBar* m_status;
    std::vector<Page> m_history;
    int m_current = -1;
};

}  // namespace zentra
