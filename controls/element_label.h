#pragma once
// The designable text label of forms and panels. Its caption is stored untranslated and
// shown through the session's translations at run time, so one form file serves every
// user language; in the designer it shows the caption as stored.

#include "controls/element_contract.h"
#include "platform/ui/ext_controls.h"

namespace zentra {

class TLabel1 : public TPanel, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TLabel1(TComponent* owner);

    QString CaptionText;  // as stored
    QString NameText;     // a second text, "Name" in the inspector
    int ExclZone = 0;     // 1: stretches with its parent's right edge

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Label : ") + CaptionText; }
    void SetDesigning(bool on) override;

    // Sets the stored caption and shows it as the current mode does.
    void SetCaptionText(const QString& text);
    // A visible copy placed right below this label, with its text, colour, alignment and font.
    TLabel1* Duplicate() const;

protected:
    void BeforeLoad() override;
    void Loaded() override;
    // A label with a negative Tag belongs to the runtime, not to the form file.
    bool Stored() const override { return Tag() >= 0; }

private:
    void showCaption();
};

}  // namespace zentra
