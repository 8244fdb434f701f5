#pragma once
// TPanel1: the scrollable panel under every form panel. It keeps a vertical and a
// horizontal scroll offset and moves its children when one changes, so a child always
// stands at its designed position less the offsets. Report bands and picture viewers use
// it plain, as a container.

#include "forms/zcontrols.h"

namespace zentra {

class TPanel1 : public TZPanel {
    ZENTRA_CLASS
public:
    explicit TPanel1(TComponent* owner);

    int VOffset() const { return m_vOffset; }
    int HOffset() const { return m_hOffset; }
    // The property writers. With its scrolling switch off a direction does not move and
    // keeps its offset.
    void ScrollVertTo(int offset);
    void ScrollHorzTo(int offset);

    // 1: that direction scrolls (the default); the form panel reads them from its record.
    int VertScrolling = 1;
    int HorzScrolling = 1;
    // Set while the form designer works on the panel.
    bool PanelDesigning = false;

protected:
    // Puts the panel's own scroll bars back on its visible frame after a scroll; plain
    // panels have none.
    virtual void PlaceScrollBars() {}

private:
    void moveChildren(int dx, int dy);
    int m_vOffset = 0;
    int m_hOffset = 0;
};

}  // namespace zentra
