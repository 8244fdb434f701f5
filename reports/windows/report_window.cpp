/*
 * Ties a form to its report: opens the document over the form, builds the tool bar and the view on
 * it, and carries out paging, printing, PDF and text output. Tool bar clicks run through act(),
 * which turns an exception into a message, while code that calls the public methods directly gets
 * the exception itself. View changes come back through OnViewChanged and refresh the status label.
 * The view holds a plain pointer to the document owned here, so it must let go of it before the
 * document is replaced or freed.
 */
#include "reports/windows/report_window.h"

#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/dform.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"
#include "reports/report_document.h"
#include "reports/report_form.h"
#include "reports/windows/report_printing.h"
#include "reports/windows/report_view.h"
#include "reports/windows/text_preview.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace zentra {

namespace {

constexpr int kToolBarHeight = 34;
constexpr int kButtonWidth = 44;
constexpr int kDraftLastPage = 1000;  // text output runs to page 1000 at most

reports::TextOutputOptions TextOptions()
{
    const ProcessContext* appl = ProcessContext::Instance();
    return appl ? reports::ApplicationTextOptions(appl->Settings) : reports::TextOutputOptions{};
}

// Empty when the form has no session or the session no application; callers test for that before
// building a path.
QString ResourceFolderOf(TDForm& form)
{
    TZThread* session = form.Session();
    return session && session->Application ? ResolvePath(session->Application->ResourceFolder) : QString();
}

}  // namespace

const TClassInfo* TReportWindow::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TReportWindow, TComponent>("TReportWindow", [](auto&) {});
    return info;
}

TReportWindow* TReportWindow::Open(TDForm& form)
{
    // Asking again for the same form returns the window it already has, so there is one document
    // and one face to a form.
    if (TReportWindow* open = Of(&form))
        return open;
    std::unique_ptr<reports::ReportDocument> document;
    try {
        document = reports::ReportDocument::OpenForm(form, TextOptions());
    } catch (const std::exception& e) {
        // A report that cannot open is no error for the caller: the reason is logged and null
        // tells it to go on with a plain form.
        LogNotice(QStringLiteral("%1 opens as a plain form: %2").arg(form.ResourceName(), ExceptionMessage(e)));
        return nullptr;
    }
    for (const QString& warning : document->Warnings())
        LogNotice(QStringLiteral("%1: %2").arg(form.ResourceName(), warning));
    // The form becomes the owner through the TComponent constructor, so the caller must not delete
    // the result. The document is opened beforehand, so a failure there leaves no controls on the
    // form.
    return new TReportWindow(form, std::move(document));
}

TReportWindow* TReportWindow::Of(const TDForm* form)
{
    if (!form)
        return nullptr;
    // The window is found among the components the form owns, so no separate register has to be
    // kept in step.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* window = dynamic_cast<TReportWindow*>(form->Components(i)))
            return window;
    return nullptr;
}

TReportWindow::TReportWindow(TDForm& form, std::unique_ptr<reports::ReportDocument> document)
    : TComponent(&form), m_form(form), m_document(std::move(document))
{
    buildFace();
}

// The face goes with the form; the document, which the view shows, only after it.
TReportWindow::~TReportWindow()
{
    // The view may outlive this object, or be gone already, in which case the reference is null.
    // The callbacks are cleared first because SetDocument(nullptr) ends in OnViewChanged, which
    // would call back into a window being destroyed.
    if (TReportView* view = m_view.get()) {
        view->OnViewChanged = nullptr;
        view->OnRecordDblClick = nullptr;
        view->SetDocument(nullptr);
    }
}

TButton* TReportWindow::addButton(const QString& caption, const QString& hint, std::function<void()> action)
{
    auto* button = new TButton(&m_form);
    button->SetParent(m_toolBar);
    button->SetCaption(caption);
    button->SetHint(hint);
    button->SetShowHint(true);
    // The place follows from the number of buttons added so far: the third one stands at 4 + 2 *
    // 46 = 96. The order of the addButton calls is therefore the order on the bar.
    const int left = 4 + int(m_buttons.size()) * (kButtonWidth + 2);
    button->SetBounds(left, 4, kButtonWidth, kToolBarHeight - 8);
    // The button keeps its own copy of the action and runs it through act(), so that an exception
    // does not leave the click handler.
    button->OnClick = [this, action = std::move(action)](TObject*) {
        act(action);
        // The keys go on paging the report.
        if (m_view && m_view->CanFocus())
            m_view->SetFocus();
    };
    m_buttons.push_back(button);
    return button;
}

void TReportWindow::buildFace()
{
    m_toolBar = new TPanel(&m_form);
    m_toolBar->SetParent(&m_form);
    m_toolBar->SetAlign(alTop);
    m_toolBar->SetHeight(kToolBarHeight);
    m_toolBar->SetBevelOuter(bvNone);
    m_toolBar->SetShowCaption(false);
    addButton(QStringLiteral("|<"), QStringLiteral("First page (Home)"), [this] { Browse(0); });
    addButton(QStringLiteral("<"), QStringLiteral("Previous page (Page Up)"), [this] { Browse(-1); });
    addButton(QStringLiteral(">"), QStringLiteral("Next page (Page Down)"), [this] { Browse(1); });
    addButton(QStringLiteral(">|"), QStringLiteral("Last page (End)"), [this] { Browse(2); });
    addButton(QStringLiteral("-"), QStringLiteral("Zoom out (-)"), [this] { m_view->ZoomOut(); });
    addButton(QStringLiteral("+"), QStringLiteral("Zoom in (+)"), [this] { m_view->ZoomIn(); });
    addButton(QStringLiteral("Print"), QStringLiteral("Print the report"), [this] { PrintWithDialog({}); });
    addButton(QStringLiteral("PDF"), QStringLiteral("Save the report as a PDF file"), [this] { AskAndSavePdf(); });
    addButton(QStringLiteral("Text"), QStringLiteral("Preview the report as a draft printer prints it"),
              [this] { PreviewDraft(); });
    addButton(QStringLiteral("List"), QStringLiteral("The report's records as a list, or its pages again"),
              [this] { ToggleListView(); });
    m_status = new TLabel(&m_form);
    m_status->SetParent(m_toolBar);
    // Placed after the last button: ten buttons put it at 4 + 10 * 46 + 8 = 472. It has to be set
    // after they have all been added.
    m_status->SetBounds(4 + int(m_buttons.size()) * (kButtonWidth + 2) + 8, 10, 220, 18);

    auto* view = new TReportView(&m_form);
    m_view = view;
    m_view->SetParent(&m_form);
    m_view->SetAlign(alClient);
    m_view->BringToFront();
    // Both callbacks are set before the document, because SetDocument shows the first page and
    // that already has to fill the status label.
    m_view->OnViewChanged = [this] { refreshStatus(); };
    m_view->OnRecordDblClick = [this](const reports::ReportListRow& row) { recordDblClicked(row); };
    m_view->SetDocument(m_document.get());
    // A document in error still gets its face; the view writes the error text where the page would
    // be.
    if (m_document->CurrentState() == reports::ReportDocument::State::Error)
        LogNotice(QStringLiteral("%1: %2").arg(m_form.ResourceName(), m_document->Error()));
}

void TReportWindow::SetDesigning(bool on)
{
    if (m_toolBar)
        m_toolBar->SetVisible(!on);
    if (m_view)
        m_view->SetVisible(!on);
    // Going into design just hides the face. The document is opened again on the way out, when the
    // page may have changed.
    if (on || !m_view)
        return;
    std::unique_ptr<reports::ReportDocument> document;
    try {
        // The new document is opened before the old one is given up, so a failure leaves the view
        // with the report it had.
        document = reports::ReportDocument::OpenForm(m_form, TextOptions());
    } catch (const std::exception& e) {
        LogNotice(QStringLiteral("%1: %2").arg(m_form.ResourceName(), ExceptionMessage(e)));
        return;
    }
    // The view must drop its pointer before the assignment below frees the old document.
    m_view->SetDocument(nullptr);
    m_document = std::move(document);
    m_view->SetDocument(m_document.get());
    m_view->BringToFront();
    refreshStatus();
}

TButton* TReportWindow::Button(const QString& caption) const
{
    // The references become empty when the form frees its buttons, hence the test before reading
    // the caption.
    for (const TRef<TButton>& button : m_buttons)
        if (button && button->Caption() == caption)
            return button.get();
    return nullptr;
}

QString TReportWindow::Status() const
{
    if (!m_view || !m_document)
        return {};
    if (m_view->ListView()) {
        const int count = m_document->ListRowCount();
        // Records count from 0 inside and from 1 on screen: current record 2 of 40 reads "Record 3
        // of 40".
        return count > 0 ? QStringLiteral("Record %1 of %2").arg(m_view->CurrentRecord() + 1).arg(count)
                         : QStringLiteral("No records");
    }
    // No page is shown, so the document's error text takes the place of a position; it may be
    // empty.
    if (m_view->CurrentPage() < 0)
        return m_document->Error();
    const QString page = QStringLiteral("Page %1").arg(m_view->CurrentPage() + 1);
    const QString zoom = QStringLiteral("%1%").arg(qRound(m_view->Zoom() * 100));
    // The total appears once the end of the data has been reached, since until then PagesKnown()
    // may still grow. Page index 1 of 7 at zoom 1.25 reads "Page 2 of 7  125%", and before the end
    // is known "Page 2  125%".
    return m_document->EndReached() ? QStringLiteral("%1 of %2  %3").arg(page).arg(m_document->PagesKnown()).arg(zoom)
                                    : QStringLiteral("%1  %2").arg(page, zoom);
}

void TReportWindow::refreshStatus()
{
    if (m_status)
        m_status->SetCaption(Status());
}

// The failure is logged first and then shown, so the log has it even if the message cannot be put
// up.
void TReportWindow::act(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        LogError(e);
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
}

bool TReportWindow::PrintWithDialog(const QString& printerName)
{
    const std::optional<ReportPrintChoice> choice = AskReportPrintPages(printerName);
    if (!choice)
        return false;
    BusyCursorScope busy;
    PrintReportPages(*m_document, *choice, m_form.Caption());
    // Showing the same page again keeps its scroll position, repaints it and refreshes the status,
    // where the page total may have become known.
    m_view->ShowPage(m_view->CurrentPage());
    return true;
}

int TReportWindow::SavePdf(const QString& path)
{
    BusyCursorScope busy;
    // A fresh choice runs from page 0 to -1, the end of the data, so naming the file is enough to
    // get the whole report.
    ReportPrintChoice choice;
    choice.pdfFile = path;
    const int pages = PrintReportPages(*m_document, choice, m_form.Caption());
    refreshStatus();  // printing to the end has made the page count known
    return pages;
}

bool TReportWindow::AskAndSavePdf()
{
    FileQuestion question;
    question.Save = true;
    question.Title = QStringLiteral("Save the report as PDF");
    question.Filter = QStringLiteral("PDF files (*.pdf)|*.pdf");
    question.DefaultExt = QStringLiteral("pdf");
    // The suggested name is the form's caption, or without one the resource name stripped of
    // folder and last extension: "forms/stock.dfm" suggests "stock.pdf".
    const QString base =
        m_form.Caption().isEmpty() ? QFileInfo(m_form.ResourceName()).completeBaseName() : m_form.Caption();
    question.FileName = base + QStringLiteral(".pdf");
    const std::optional<QString> path = UserAtScreen().ChooseFile(question);
    if (!path || path->isEmpty())
        return false;
    // A failure to write leaves as an exception; false just means that no file was chosen.
    SavePdf(*path);
    return true;
}

int TReportWindow::PrintDraft()
{
    // An absolute path is used as it stands, and so is a relative one when the resource folder is
    // unknown. Without a process context the target is empty.
    const ProcessContext* appl = ProcessContext::Instance();
    QString target = appl ? appl->Settings.DraftPrinter : QString();
    // A plain file name lies in the application's resource folder.
    if (!target.isEmpty() && QFileInfo(target).isRelative() && !ResourceFolderOf(m_form).isEmpty())
        target = QDir(ResourceFolderOf(m_form)).filePath(ResolvePath(target));
    return WriteReportText(*m_document, target, 0, kDraftLastPage);
}

void TReportWindow::PreviewDraft()
{
    const QString folder = ResourceFolderOf(m_form);
    // Without a resource folder no file is written, but the preview still opens, as it takes its
    // text from the document and not from the file.
    if (!folder.isEmpty())
        WriteReportText(*m_document, QDir(folder).filePath(QStringLiteral("temp.txt")), 0, kDraftLastPage);
    // A local object without an owner: it lives until ShowModal has returned and is freed at the
    // end of this method.
    TPreviewDraft preview(nullptr);
    preview.SetPreviewText(m_document->TextPreview(0, kDraftLastPage));
    // The window's own caption is Greek: an interface in another language reads it in English.
    if (const TZThread* session = m_form.Session();
        session && session->Language != u"HELLENIC" && session->Language != u"GREEK")
        preview.SetCaption(QStringLiteral("Print Preview"));
    // At the report form's place and size, whatever its own resource says.
    const TPoint origin = m_form.ClientToParent({0, 0});
    // The size is held to at least 300 by 200, so a form of 250 by 400 gets a preview of 300 by
    // 400.
    preview.SetBounds(origin.X, origin.Y, std::max(m_form.Width(), 300), std::max(m_form.Height(), 200));
    preview.ShowModal();
}

void TReportWindow::ToggleListView()
{
    m_view->SetListView(!m_view->ListView());
}

void TReportWindow::Browse(int how)
{
    if (m_view->ListView()) {
        const int record = m_view->CurrentRecord();
        // GoToRecord holds the result to the records that exist, so stepping past either end stays
        // on the first or last one, and an empty list stays as it is.
        m_view->GoToRecord(how == 0 ? 0 : how == 2 ? m_document->ListRowCount() - 1 : record + how);
        return;
    }
    switch (how) {
    case 0: m_view->FirstPage(); break;
    case 2: m_view->LastPage(); break;
    // The value is itself the step, 1 or -1. ShowPage holds the result in range: -1 on page 0
    // shows page 0 again.
    default: m_view->ShowPage(m_view->CurrentPage() + how); break;
    }
}

void TReportWindow::recordDblClicked(const reports::ReportListRow& row)
{
    // The form's script opens the record: it is handed the record's key and number.
    Arguments arguments;
    arguments[0] = row.recordKey;
    // The number counts from 0, as in the view, so it is one less than the status label shows. The
    // view has already made this record the current one.
    arguments[1] = QString::number(row.record);
    m_form.FireFormEvent(QStringLiteral("Rep_Detail_DblClick"), 2, arguments);
}

}  // namespace zentra
