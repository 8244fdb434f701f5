#pragma once
// The page area of a browser page: an HTML document laid out by Qt's rich-text engine.
// The model keeps the document; it paints it onto the canvas (so a form renders to a
// picture without a display), and its peer is a QTextBrowser over the same document,
// which scrolls, selects and reports the links the user points at and clicks. Pictures
// the page refers to are read only from the folders the page's owner allows.

#include "platform/ui/control.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QTextDocument;

namespace zentra {

class TBrowserView : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TBrowserView(TComponent* owner);
    ~TBrowserView() override;

    // Shows HTML text; `base` is where relative links and pictures are looked up.
    void SetHtml(const QString& html, const QUrl& base = {});
    void SetPlainText(const QString& text);
    QString Html() const;
    QString PlainText() const;
    QUrl BaseUrl() const { return m_base; }
    // The page's <title>, else empty.
    QString Title() const;

    // Folders pictures of a local page may come from; a picture elsewhere is not shown.
    QStringList Folders;
    // The user edits the page as rich text (set before the control is shown).
    bool Editable = false;

    // The user clicked a link (already made absolute against the page's base).
    std::function<void(const QUrl&)> OnLinkClicked;
    // The user points at a link (empty when the pointer leaves it).
    std::function<void(const QString&)> OnLinkHovered;
    // Keys of the page: Alt+Left back, Alt+Right forward, F5 refresh.
    std::function<void(int step)> OnHistoryKey;  // -1 back, +1 forward, 0 refresh

    // The document the peer shows; made on first use.
    QTextDocument& Document();
    void Paint(TCanvas& canvas) override;

private:
    std::unique_ptr<QTextDocument> m_document;
    QUrl m_base;
};

}  // namespace zentra
