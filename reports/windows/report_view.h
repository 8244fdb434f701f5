#pragma once
// The face of a report on screen: its pages one at a time (page view) or its detail records
// as rows (list view), over a report document that renders them. The control paints itself
// (so a form with a report renders to a picture without a display) and takes the keys and
// the mouse of both views:
//
// | Key | Page view | List view |
// |---|---|---|
// | Page Up / Page Down | the page before / after | a window of rows up / down |
// | Home / End | the first / last page | the first / last record |
// | Up / Down | scrolls the page | the record before / after |
// | Left / Right | scrolls the page sideways | scrolls the rows sideways |
// | + / - | zooms in / out | zooms in / out |
//
// A double click on a row moves to its record and tells the owner (the form's script then
// opens it). A page past the data's end is never shown: paging stops at the last page.

#include "platform/ui/control.h"

#include <QImage>

#include <functional>

namespace zentra::reports {
class ReportDocument;
struct ReportListRow;
}  // namespace zentra::reports

namespace zentra {

class TReportView : public TCustomControl {
    ZENTRA_CLASS
public:
    explicit TReportView(TComponent* owner);
    ~TReportView() override;

    // The document shown; not owned. Setting one shows its first page.
    void SetDocument(reports::ReportDocument* document);
    reports::ReportDocument* Document() const { return m_document; }

    // --- Page view ---
    int CurrentPage() const { return m_page; }
    // Shows that page, or the nearest that exists (a page below 0 is the first, one past
    // the data's end the last); false when the report has no page to show.
    bool ShowPage(int page);
    void FirstPage() { ShowPage(0); }
    void NextPage() { ShowPage(m_page + 1); }
    void PriorPage() { ShowPage(m_page - 1); }
    // Renders on to the end of the data, then shows the last page.
    void LastPage();
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);  // held between 25% and 400%
    void ZoomIn();
    void ZoomOut();
    // The scroll offsets of the page in the view, in screen pixels.
    int HOffset() const { return m_hOffset; }
    int VOffset() const { return m_vOffset; }

    // --- List view ---
    bool ListView() const { return m_listView; }
    void SetListView(bool on);
    // The current record (from 0) and the first one shown.
    int CurrentRecord() const { return m_record; }
    int FirstVisibleRecord() const { return m_firstRow; }
    int VisibleRows() const;
    // Makes that record current, scrolling the rows so that it shows; held to the records
    // that exist.
    void GoToRecord(int record);
    // The row of the list at a point of the view; -1 outside the rows.
    int RecordAt(int x, int y) const;
    // Where the row of a record lies in the view (for the mouse), when it shows.
    TRect RowRect(int record) const;

    // Told when the page, the zoom, the view or the current record changes.
    std::function<void()> OnViewChanged;
    // Told when a row is double-clicked, after it became the current record.
    std::function<void(const reports::ReportListRow& row)> OnRecordDblClick;

    void Paint(TCanvas& canvas) override;
    void KeyDown(quint16& key, TShiftState shift) override;
    bool WantsKey(quint16 key, TShiftState shift) const override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;
    bool MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;

protected:
    void Resize() override;

private:
    void paintPage(TCanvas& canvas);
    void paintList(TCanvas& canvas);
    void scrollBy(int dx, int dy);
    void clampOffsets();
    void changed();
    int rowHeight() const;
    int recordCount() const;
    QSize pictureSize() const;

    reports::ReportDocument* m_document = nullptr;
    int m_page = -1;
    double m_zoom = 1.0;
    int m_hOffset = 0, m_vOffset = 0;
    QImage m_picture;  // the current page at the current zoom
    int m_picturePage = -1;
    double m_pictureZoom = 0;

    bool m_listView = false;
    int m_record = 0, m_firstRow = 0;
    int m_listOffset = 0;  // sideways scroll of the rows
    TPoint m_lastMouse;
};

}  // namespace zentra
