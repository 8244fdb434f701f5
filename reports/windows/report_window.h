#pragma once
// A form opened as a report: the report document over the form's report page and data,
// and, where the program has a screen, the report's face on the form: a tool bar (first,
// previous, next and last page, zoom out and in, print, PDF, text preview, list view, and
// where the report stands) above the view of its pages or rows (report_view.h). One per
// report form, owned by it and found from it; the script commands of reports work through
// it.

#include "platform/ui/component.h"

#include <QString>

#include <memory>
#include <vector>

namespace zentra::reports {
class ReportDocument;
struct ReportListRow;
}  // namespace zentra::reports

namespace zentra {

class TButton;
class TDForm;
class TLabel;
class TPanel;
class TReportView;

class TReportWindow : public TComponent {
    ZENTRA_CLASS
public:
    // Opens the report of a form that holds a report page and puts its face on the form;
    // null (logged) when the form holds none or its report cannot open.
    static TReportWindow* Open(TDForm& form);
    // The report of a form opened as one; null for any other form.
    static TReportWindow* Of(const TDForm* form);

    TReportWindow(TDForm& form, std::unique_ptr<reports::ReportDocument> document);
    ~TReportWindow() override;

    TDForm& Form() const { return m_form; }
    reports::ReportDocument& Document() const { return *m_document; }
    TReportView* View() const { return m_view.get(); }
    TPanel* ToolBar() const { return m_toolBar.get(); }
    // The tool bar's button with that caption; null when none.
    TButton* Button(const QString& caption) const;
    // Where the report stands, as the tool bar shows it ("Page 2 of 7", "Record 3 of 40").
    QString Status() const;

    // --- What the tool bar and the commands do ---
    // The print dialog, then the pages chosen to the printer or PDF file chosen; false
    // when the dialog was cancelled or nobody could answer it.
    bool PrintWithDialog(const QString& printerName);
    // Every page into a PDF file; the number of pages written.
    int SavePdf(const QString& path);
    // Asks for a PDF file's name and writes it there; false when cancelled.
    bool AskAndSavePdf();
    // Text output of pages 0 to 1000 to the application's draft printer file.
    int PrintDraft();
    // Text output of pages 0 to 1000 into "temp.txt" of the resource folder and the text
    // print preview on it, modal at the form's place and size.
    void PreviewDraft();
    void ToggleListView();
    // While the form's report is designed its face steps aside; after it, the report opens
    // again over the changed page, on its first page.
    void SetDesigning(bool on);
    // The Browse commands: 0 first, 1 next, -1 previous, 2 last; pages in page view,
    // records in list view.
    void Browse(int how);

private:
    void buildFace();
    TButton* addButton(const QString& caption, const QString& hint, std::function<void()> action);
    void refreshStatus();
    void recordDblClicked(const reports::ReportListRow& row);
    // Runs a tool bar action, reporting a failure to the user rather than the loop.
    void act(const std::function<void()>& action);

    TDForm& m_form;
    std::unique_ptr<reports::ReportDocument> m_document;
    // The face belongs to the form, which may free it before or after this object.
    TRef<TPanel> m_toolBar;
    TRef<TLabel> m_status;
    TRef<TReportView> m_view;
    std::vector<TRef<TButton>> m_buttons;
};

}  // namespace zentra
