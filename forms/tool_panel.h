#pragma once
// The tool panels of a record form: a tab at an edge of the form holding slide-out
// panels that reach what the platform keeps about the record (its documents, notes,
// related records, mail, change logs, categories, relations, processes and metrics).
// Most panels only start an action when they slide out (their open width is 1); the
// documents and notes panels hold their content in place.

#include "forms/zcontrols.h"

#include <QString>

#include <functional>

namespace zentra {

// What a panel holds in place and shows of the form's record (the documents frame, the
// notes frame): the form hands it the record whenever the panel slides out. `mode` is
// "__ONAPPEND" while the record is being appended, else empty. Elements of higher layers
// implement it.
class TRecordPanelContent {
public:
    virtual ~TRecordPanelContent() = default;
    virtual void ShowRecord(const QString& mode, const QString& table, const QString& key) = 0;
};

class TToolPanel : public TZPanel {
    ZENTRA_CLASS
public:
    explicit TToolPanel(TComponent* owner);
    int ImageIndex = -1;
    int OpenWidth = 350;
    QString LockHint, UnlockHint;
    // The panel's slide-out has said once why the window it opens could not open.
    bool SaidMissing = false;
};

class TToolPanelTab : public TZPanel {
    ZENTRA_CLASS
public:
    explicit TToolPanelTab(TComponent* owner);

    int Position = 1;  // 0 left, 1 right, 2 top, 3 bottom
    int SlideSpeed = 3;
    int PanelCount() const { return int(m_panels.size()); }
    TToolPanel* Panels(int index) const { return m_panels.at(std::size_t(index)); }
    TToolPanel* FindPanel(const QString& caption) const;
    TToolPanel* AddPanel();
    // Opens a panel to its open width (the others close) and tells the form; SlideIn
    // closes it again.
    void SlideOut(TToolPanel& panel);
    void SlideIn(TToolPanel& panel);
    TToolPanel* OpenPanel() const { return m_open; }
    // The strip shows each panel's caption letter under letter; a click on one slides it
    // out, a second click back in.
    TRect SlotRect(int index) const;
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

    std::function<void(TToolPanel&)> OnSlideOut;
    std::function<void(TToolPanel&)> OnSlideInDone;

private:
    std::vector<TToolPanel*> m_panels;  // owned by the tab
    TToolPanel* m_open = nullptr;
};

}  // namespace zentra
