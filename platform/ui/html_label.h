#pragma once
// The HTML label: a label whose caption may be a small HTML text (paragraphs with their
// alignment, FONT with size, face and colour, B, I, U, BR). A caption that is rich text
// is laid out as such; any other caption is drawn as the plain label draws it, so a
// text that merely contains "<" stays as written.

#include "platform/ui/std_controls.h"

namespace zentra {

class THtmlLabel : public TLabel {
    ZENTRA_CLASS
public:
    explicit THtmlLabel(TComponent* owner);
    // Whether the caption is laid out as HTML.
    bool IsRichText() const;
    void Paint(TCanvas& canvas) override;
};

// The caption as the label lays it out: FONT sizes above 7 are point sizes (HTML's own
// scale ends at 7), written as a style Qt's rich text reads.
QString HtmlLabelMarkup(const QString& caption);

}  // namespace zentra
