/*
 * Fills the form with a single memo; the constructor sets its look once, and later calls replace
 * only the text.
 */
#include "reports/windows/text_preview.h"

#include "platform/ui/graphics.h"
#include "platform/ui/std_controls.h"

namespace zentra {

const TClassInfo* TPreviewDraft::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TPreviewDraft, TForm>("TPreviewDraft", [](auto&) {});
    return info;
}

TPreviewDraft::TPreviewDraft(TComponent* owner) : TForm(owner), m_memo(new TMemo(this))
{
    SetName(QStringLiteral("PreviewDraft"));
    SetCaption(QStringLiteral("Προεπισκόπιση Εκτύπωσης"));
    SetBounds(79, 112, 654, 429);
    m_memo->SetName(QStringLiteral("Memo"));
    m_memo->SetParent(this);
    m_memo->SetAlign(alClient);
    m_memo->SetColor(clBlack);
    m_memo->SetScrollBars(ssBoth);
    // Without wrapping, a long report line keeps its columns and scrolls sideways.
    m_memo->SetWordWrap(false);
    m_memo->SetParentFont(false);
    TFont* font = m_memo->Font();
    font->SetName(QStringLiteral("Courier New"));
    font->SetPitch(fpFixed);
    font->SetCharset(GREEK_CHARSET);
    // By the VCL convention a negative height measures the characters themselves, without the
    // internal leading.
    font->SetHeight(-11);
    font->SetColor(clWhite);
}

void TPreviewDraft::SetPreviewText(const QString& text)
{
    m_memo->SetText(text);
}

}  // namespace zentra
