/*
 * Shows files from a set of folders in an embedded view and hands web addresses and other
 * programs' documents to an outside opener. Navigate turns an address into a Page with pageOf,
 * displays it with show and then records it in the history; clicked links take the same way. Going
 * back, going forward and refreshing pass stored pages straight to show. Both pageOf and show
 * report refusals by throwing, and the history changes only after show has returned, so a refused
 * page leaves the position where it was.
 */
#include "controls/element_browser.h"

#include "controls/browser_view.h"
#include "core/config/application_folders.h"
#include "core/context/gui_mode.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/com_controls.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

namespace zentra {

namespace {

// A page larger than this is refused rather than read whole into memory.
constexpr qint64 kMaxPageBytes = 32 * 1024 * 1024;

// Stands for the empty page throughout: pageOf returns it for an empty address and show compares
// with it.
const QString kBlank = QStringLiteral("about:blank");

enum class FileKind { Html, Text, Picture, Document };

// Goes by the last suffix alone, in any letter case: "A.HTM" is Html, while "a.tar.gz" and a name
// without a suffix are Document and so are left to another program.
FileKind kindOf(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    static const QStringList html{QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("xhtml"),
                                  QStringLiteral("shtml")};
    static const QStringList text{QStringLiteral("txt"), QStringLiteral("log"), QStringLiteral("csv"),
                                  QStringLiteral("xml"), QStringLiteral("ini"), QStringLiteral("json")};
    static const QStringList pictures{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("svg")};
    if (html.contains(ext))
        return FileKind::Html;
    if (text.contains(ext))
        return FileKind::Text;
    if (pictures.contains(ext))
        return FileKind::Picture;
    return FileKind::Document;
}

QString decoded(const QByteArray& bytes)
{
    // The decoder follows a byte order mark or the charset named in the page's meta tag. It is
    // invalid when that charset is not supported, and the text is then read as UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

// What the page shows for an address it hands to another program.
QString linkPage(const QString& address, bool opened, const QString& what)
{
    const QString escaped = address.toHtmlEscaped();
    // Both values go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a percent sequence inside an address could be taken for a marker.
    return QStringLiteral("<html><body><p>%1</p><p><a href=\"%2\">%2</a></p></body></html>")
        .arg(opened ? QStringLiteral("Opened in your %1:").arg(what)
                    : QStringLiteral("Open this address in your %1:").arg(what),
             escaped);
}

bool isWebScheme(const QString& scheme)
{
    // The comparison is exact, so callers pass the scheme in lower case.
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// "file:///home/a.htm", "file://C:\x\a.htm", "file:/a.htm" -> the path.
QString pathOfFileAddress(const QString& address)
{
    // Drops "file:" and then slashes in pairs: "///home/a.htm" becomes "/home/a.htm", with the
    // root's own slash kept, and "//C:\x\a.htm" becomes "C:\x\a.htm".
    QString rest = address.mid(5);
    while (rest.startsWith(QLatin1String("//")))
        rest.remove(0, 2);
    return rest;
}

ElementRow alignRow(const RecordField& field)
{
    return ChoiceRow(
        field, AlignChoices(), [](const TControl& c) { return int(c.Align()); },
        [](TControl& c, int v) { c.SetAlign(TAlign(v)); });
}

}  // namespace

const TClassInfo* TBrowseFrame::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TBrowseFrame, TPanel>("TBrowseFrame", [](PropBuilder<TBrowseFrame>&) {});
    return info;
}

// Builds the status bar along the bottom and the view in the space that remains, then ties the
// view's events to this frame.
TBrowseFrame::TBrowseFrame(TComponent* owner) : TPanel(owner)
{
    SetName(QStringLiteral("BrowseFrame"));
    SetBevelOuter(bvNone);
    SetBounds(0, 0, 544, 375);
    m_status = new TStatusBar(this);
    m_status->SetParent(this);
    m_status->SetAlign(alBottom);
    m_status->AddPanel().Width = 50;
    m_view = new TBrowserView(this);
    m_view->SetParent(this);
    m_view->SetAlign(alClient);
    m_view->OnLinkClicked = [this](const QUrl& url) { linkClicked(url); };
    m_view->OnLinkHovered = [this](const QString& link) { setStatus(link); };
    // The sign of the step chooses the direction, and zero reloads the current page.
    m_view->OnHistoryKey = [this](int step) {
        if (step < 0)
            GoBack();
        else if (step > 0)
            GoForward();
        else
            Refresh();
    };
    // Without a GUI the opener stays empty. The show method tests for that and then only displays
    // the address as a link.
    if (IsGuiMode())
        OpenExternal = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

const QStringList& TBrowseFrame::Folders() const
{
    return m_view->Folders;
}

void TBrowseFrame::SetFolders(const QStringList& folders)
{
    m_view->Folders = folders;
}

const ElementRecord& TBrowseFrame::Record() const
{
    // One record serves every frame, so its accessors take the frame as an argument and must not
    // capture this.
    static const ElementRecord record(
        record_schema::Browser(),
        {
            NameTag(1),
            GeometryTag<TControl>(2, 0),
            GeometryTag<TControl>(3, 1),
            GeometryTag<TControl>(4, 2),
            GeometryTag<TControl>(5, 3),
            AlignTag(6),
            TagOf<TBrowseFrame>(
                7, [](const TBrowseFrame& f) { return f.Address; },
                [](TBrowseFrame& f, const QVariant& v) { f.Address = v.toString(); }),
            TagOf<TBrowseFrame>(
                8, [](const TBrowseFrame& f) { return f.m_status->Visible() ? 1 : 0; },
                [](TBrowseFrame& f, const QVariant& v) { f.m_status->SetVisible(v.toInt() != 0); }),
        });
    return record;
}

const ElementInspector& TBrowseFrame::Inspector() const
{
    const RecordSchema& s = record_schema::Browser();
    static const ElementInspector inspector{
        {NameRow(s.Row(1)), GeometryRow(s.Row(2), 0), GeometryRow(s.Row(3), 1), GeometryRow(s.Row(4), 2),
         GeometryRow(s.Row(5), 3), alignRow(s.Row(6)),
         FieldRow(
             s.Row(7), [](const TControl& c) { return static_cast<const TBrowseFrame&>(c).Address; },
             [](TControl& c, const QString& text) { static_cast<TBrowseFrame&>(c).Address = text.trimmed(); }),
         FieldRow(
             s.Row(8),
             [](const TControl& c) {
                 return static_cast<const TBrowseFrame&>(c).m_status->Visible() ? QStringLiteral("Yes")
                                                                                : QStringLiteral("No");
             },
             [](TControl& c, const QString& text) {
                 const QString t = text.trimmed();
                 // "Yes" in any letter case or "1" shows the status bar; any other text hides it.
                 static_cast<TBrowseFrame&>(c).m_status->SetVisible(
                     t.compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0 || t == u"1");
             })}};
    return inspector;
}

void TBrowseFrame::Loaded()
{
    // A page stored in a form file shows the application's files once its form opens; a
    // form built without a display (a server, the web pages) shows nothing.
    if (Folders().isEmpty()) {
        // The frame may stand on a parent that is no TDForm, and the folders are then asked for
        // without a session.
        auto* form = dynamic_cast<TDForm*>(GetParentForm());
        SetFolders(ApplicationFolders(form ? form->Session() : nullptr));
    }
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The view may be driven only from the thread of a GUI application, so loading elsewhere ends
    // here with the address kept but not shown.
    if (Address.isEmpty() || !app || QThread::currentThread() != app->thread())
        return;
    try {
        Navigate(Address);
    } catch (const Exception& e) {
        // A stored address that cannot be shown must not stop the form from opening, so the error
        // goes to the log and the status bar.
        LogError(e);
        setStatus(e.message());
    }
}

// Turns an address into what the history stores: the blank page, a web address as given, or the
// real path of a file inside the folders. Throws for any other scheme and for a path outside them.
// Nothing is displayed or opened here.
TBrowseFrame::Page TBrowseFrame::pageOf(const QString& address) const
{
    const QString text = address.trimmed();
    if (text.isEmpty() || text.compare(kBlank, Qt::CaseInsensitive) == 0)
        return {kBlank};
    // At least two characters are required before the colon, so the drive letter in "C:\x\a.htm"
    // is not taken for a scheme and the text goes on as a path.
    static const QRegularExpression schemeWord(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    QString path = text;
    const QRegularExpressionMatch scheme = schemeWord.match(text);
    if (scheme.hasMatch()) {
        const QString name = scheme.captured(1).toLower();
        if (isWebScheme(name))
            return {text};
        if (name != u"file")
            throw Exception(QStringLiteral("The browser page does not open \"%1\": \"%2\" addresses are not shown")
                                .arg(text, name));
        path = pathOfFileAddress(text);
    }
    // File addresses and plain paths meet here, so both pass the same folder test.
    const QString real = PathInsideFolders(path, Folders());
    if (real.isEmpty())
        throw Exception(
            QStringLiteral("The browser page does not open \"%1\": it is outside the application's folders").arg(text));
    return {real};
}

// Displays a page that pageOf has resolved. With openOutside false, a web address or document
// appears only as a link, so moving through the history does not start the other program again.
void TBrowseFrame::show(const Page& page, bool openOutside)
{
    if (page.address == kBlank) {
        m_view->SetHtml(QString());
        setStatus(QString());
        return;
    }
    const QUrl web(page.address);
    if (isWebScheme(web.scheme().toLower())) {
        // The opener is called only when it is wanted and present; if it reports failure, the page
        // offers the link instead of saying that the address was opened.
        const bool opened = openOutside && OpenExternal && OpenExternal(web);
        m_view->SetHtml(linkPage(page.address, opened, QStringLiteral("web browser")));
        setStatus(page.address);
        return;
    }
    const QFileInfo info(page.address);
    if (!info.isFile())
        throw Exception(QStringLiteral("The browser page cannot open \"%1\": no such file").arg(page.address));
    // Tested before the kind is looked at, so the limit holds for pictures and documents too. A
    // file of exactly 32 MB still passes.
    if (info.size() > kMaxPageBytes)
        throw Exception(QStringLiteral("The browser page does not open \"%1\": the file is larger than %2 MB")
                            .arg(page.address)
                            .arg(kMaxPageBytes / (1024 * 1024)));
    const QUrl base = QUrl::fromLocalFile(info.absoluteFilePath());
    const FileKind kind = kindOf(page.address);
    if (kind == FileKind::Document) {
        // A document of another program (a PDF, a spreadsheet) opens in that program.
        const bool opened = openOutside && OpenExternal && OpenExternal(base);
        m_view->SetHtml(linkPage(base.toString(), opened, QStringLiteral("program for this document")));
        setStatus(info.fileName());
        return;
    }
    if (kind == FileKind::Picture) {
        // The image is named without its folder, and the base address passed along lets the view
        // find it beside the page.
        m_view->SetHtml(
            QStringLiteral("<html><body><img src=\"%1\"></body></html>").arg(info.fileName().toHtmlEscaped()), base);
        setStatus(info.fileName());
        return;
    }
    QFile file(page.address);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("The browser page cannot read \"%1\": %2").arg(page.address, file.errorString()));
    const QByteArray bytes = file.readAll();
    // HTML gets the file's address as its base, so relative links and images resolve from its
    // folder. Plain text needs none and is read as UTF-8.
    if (kind == FileKind::Html)
        m_view->SetHtml(decoded(bytes), base);
    else
        m_view->SetPlainText(QString::fromUtf8(bytes));
    setStatus(info.fileName());
}

void TBrowseFrame::Navigate(const QString& address)
{
    const Page page = pageOf(address);
    // Must come before the history is touched: if it throws, the old page stays current.
    show(page, true);
    // A new page drops those ahead of the current one. With four pages and m_current at 1, the
    // pages at 2 and 3 are erased, the new one lands at 2 and becomes current.
    if (m_current + 1 < int(m_history.size()))
        m_history.erase(m_history.begin() + m_current + 1, m_history.end());
    m_history.push_back(page);
    m_current = int(m_history.size()) - 1;
    // Called last, so a handler that asks for LocationUrl gets the new page.
    if (OnNavigateComplete)
        OnNavigateComplete(this);
}

bool TBrowseFrame::GoBack()
{
    if (!CanGoBack())
        return false;
    // The index moves only after the page is shown, so a file that has since gone leaves the
    // position unchanged.
    show(m_history[size_t(m_current - 1)], false);
    --m_current;
    if (OnNavigateComplete)
        OnNavigateComplete(this);
    return true;
}

bool TBrowseFrame::GoForward()
{
    if (!CanGoForward())
        return false;
    show(m_history[size_t(m_current + 1)], false);
    ++m_current;
    if (OnNavigateComplete)
        OnNavigateComplete(this);
    return true;
}

void TBrowseFrame::Refresh()
{
    if (m_current < 0)
        return;
    // Unlike a move through the history, a refresh may open the outside program again.
    show(m_history[size_t(m_current)], true);
    if (OnNavigateComplete)
        OnNavigateComplete(this);
}

QString TBrowseFrame::LocationUrl() const
{
    // A negative index means that no page has been shown yet.
    return m_current < 0 ? QString() : m_history[size_t(m_current)].address;
}

QString TBrowseFrame::LocationName() const
{
    const QString title = m_view->Title();
    return title.isEmpty() ? LocationUrl() : title;
}

void TBrowseFrame::linkClicked(const QUrl& url)
{
    try {
        // A file link is passed as a plain path, with its percent escapes decoded, and then meets
        // the same checks as any other address.
        Navigate(url.isLocalFile() ? url.toLocalFile() : url.toString());
    } catch (const Exception& e) {
        LogError(e);
        // The error ends here because the call comes from the view's event; the page shown before
        // stays in place when pageOf refuses the link.
        setStatus(e.message());
    }
}

void TBrowseFrame::setStatus(const QString& text)
{
    // The panel is set before the event, so a handler finds the new text in it.
    m_status->SetPanelText(0, text);
    if (OnStatusTextChange)
        OnStatusTextChange(this);
}

}  // namespace zentra
