#pragma once
// The text print preview: a report's text output, as a draft printer would print it, in a
// window of white fixed-pitch text on black before it is printed. It opens at the place and
// size of the report's form and is shown modally.

#include "platform/ui/forms.h"

namespace zentra {

class TMemo;

class TPreviewDraft : public TForm {
    ZENTRA_CLASS
public:
    explicit TPreviewDraft(TComponent* owner);
    TMemo* Memo() const { return m_memo; }
    // Shows that text, already converted back from the draft printer's code page.
    void SetPreviewText(const QString& text);

private:
    TMemo* m_memo;
};

}  // namespace zentra
