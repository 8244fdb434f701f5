#include "controls/browser_view.h"

#include "platform/base/path_resolver.h"
#include "platform/ui/canvas.h"
#include "platform/ui/qt_peer.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBrowser>
#include <QTextDocument>

namespace zentra {

namespace {

// A document that reads the pictures of a local page only from the allowed folders: a
// page (a stored mail, say) cannot pull other files of the computer into view.
class PageDocument final : public QTextDocument {
public:
    explicit PageDocument(const TBrowserView& view) : m_view(view) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        const QUrl url = baseUrl().resolved(name);
        if (url.isLocalFile() && PathInsideFolders(url.toLocalFile(), m_view.Folders).isEmpty())
            return {};
        if (!url.isLocalFile() && !url.scheme().isEmpty() && url.scheme() != u"data")
            return {};  // no network fetches: web pages belong to the user's browser
        return QTextDocument::loadResource(type, name);
    }

private:
    const TBrowserView& m_view;
};

class PageWidget final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    std::function<void(int)> historyKey;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool alt = event->modifiers() & Qt::AltModifier;
        const int step = event->key() == Qt::Key_F5             ? 0
                         : alt && event->key() == Qt::Key_Left  ? -1
                         : alt && event->key() == Qt::Key_Right ? 1
                                                                : 2;
        if (step != 2 && historyKey) {
            historyKey(step);
            return;
        }
        QTextBrowser::keyPressEvent(event);
    }
};

class PagePeer final : public QtPeer {
public:
    PagePeer(TBrowserView* view, QWidget* parent) : QtPeer(view, new PageWidget(parent), true), m_view(view)
    {
        auto* page = static_cast<PageWidget*>(m_widget.data());
        m_clicksFromMouse = true;
        // Links go through the model, which decides what a page may open.
        page->setOpenLinks(false);
        page->setOpenExternalLinks(false);
        page->setDocument(&view->Document());
        if (view->Editable) {
            page->setReadOnly(false);
            page->setTextInteractionFlags(Qt::TextEditorInteraction);
        }
        QObject::connect(page, &QTextBrowser::anchorClicked, m_context.get(), [this, page](const QUrl& link) {
            // A link to a place in the same page only scrolls there.
            if (link.scheme().isEmpty() && link.path().isEmpty() && link.hasFragment()) {
                page->scrollToAnchor(link.fragment());
                return;
            }
            const QUrl url = m_view->BaseUrl().resolved(link);
            fromUser([&] {
                if (m_view->OnLinkClicked)
                    m_view->OnLinkClicked(url);
            });
        });
        QObject::connect(page, &QTextBrowser::highlighted, m_context.get(), [this](const QUrl& link) {
            if (m_view->OnLinkHovered)
                m_view->OnLinkHovered(link.isEmpty() ? QString() : m_view->BaseUrl().resolved(link).toString());
        });
        page->historyKey = [this](int step) {
            fromUser([&] {
                if (m_view->OnHistoryKey)
                    m_view->OnHistoryKey(step);
            });
        };
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        if (what == TPeerChange::Text || what == TPeerChange::Font)
            return;  // the document is shared; the page keeps its own fonts
        QtPeer::apply(what);
    }

private:
    TBrowserView* m_view;
};

std::unique_ptr<TControlPeer> pagePeer(TControl* control, QWidget* parent)
{
    if (!parent)
        return nullptr;
    return std::make_unique<PagePeer>(static_cast<TBrowserView*>(control), parent);
}

}  // namespace

const TClassInfo* TBrowserView::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TBrowserView, TWinControl>("TBrowserView", [](PropBuilder<TBrowserView>& b) { b.Peer(pagePeer); });
    return info;
}

TBrowserView::TBrowserView(TComponent* owner) : TWinControl(owner)
{
    SetColor(clWindow);
    // A click into the page gives it the keyboard: its history keys (Alt+Left, Alt+Right, F5)
    // and scrolling by keys need it.
    SetTabStop(true);
}

// The peer goes before the document it shows.
TBrowserView::~TBrowserView()
{
    DestroyPeerTree();
}

QTextDocument& TBrowserView::Document()
{
    if (!m_document)
        m_document = std::make_unique<PageDocument>(*this);
    return *m_document;
}

void TBrowserView::SetHtml(const QString& html, const QUrl& base)
{
    m_base = base;
    Document().setBaseUrl(base);
    Document().setHtml(html);
    Invalidate();
}

void TBrowserView::SetPlainText(const QString& text)
{
    m_base = QUrl();
    Document().setBaseUrl(QUrl());
    Document().setPlainText(text);
    Invalidate();
}

QString TBrowserView::Html() const
{
    return m_document ? m_document->toHtml() : QString();
}

QString TBrowserView::PlainText() const
{
    return m_document ? m_document->toPlainText() : QString();
}

QString TBrowserView::Title() const
{
    return m_document ? m_document->metaInformation(QTextDocument::DocumentTitle) : QString();
}

void TBrowserView::Paint(TCanvas& canvas)
{
    QPainter* painter = canvas.Painter();
    const QRect area(0, 0, Width(), Height());
    painter->fillRect(area, ToQColor(Color()));
    if (!m_document || !painter)
        return;
    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
    m_document->setTextWidth(Width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(area);
    context.palette.setColor(QPalette::Text, Qt::black);
    m_document->documentLayout()->draw(painter, context);
    painter->restore();
}

}  // namespace zentra
