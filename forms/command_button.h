#pragma once
// TCommandBtn: the push button a developer places on a form or panel. It shows its caption
// translated for the session and runs its command text (a script's "call" statements) when
// it is clicked or when Enter is pressed on it, with its form as the calling form: the same
// path a menu item's click takes. A form file stores it as record 10002 (read and written
// here); its tab number places it in the Enter-key focus order of its panel.

#include "forms/hook_ports.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"

#include <QString>

namespace zentra {

class TZThread;
template <class T>
class RecordBinding;
class TRes;

class TCommandBtn : public TGlowButton, public HookCommandButtonPort {
    ZENTRA_CLASS
public:
    explicit TCommandBtn(TComponent* owner);

    QString ComStr;        // the command text a click runs
    QString ShortcutText;  // at most 20 characters; the form's pop-up menu offers it
    QString BitmapName;    // a picture file of the application's resource folder; see SetBitmapName
    int TabNumber = 0;     // place in the Enter-key focus order of its panel

    // The caption as designed; the button shows its translation except while designing.
    const QString& DesignCaption() const { return m_designCaption; }
    void SetDesignCaption(const QString& caption);
    bool Designing() const { return m_designing; }
    // A new picture, loaded at once from the resource folder (none when it does not load).
    void SetBitmapName(const QString& name);
    void SetDesigning(bool on);

    // Record 10002 from just after its kind word up to its end tag; and written whole.
    void LoadFromRes(TRes& res);
    void SaveToRes(TRes& res) const;

    // Runs the command text, unless designing or without a windowed user interface.
    void Click() override;
    // Enter runs the command (and is consumed, so no click follows); other keys pass.
    void KeyDown(quint16& key, TShiftState shift) override;

    // A copy in the same parent (the designer's "duplicate"): same command, shortcut,
    // picture, font and size, the caption followed by " (New)", 5 pixels right and down.
    TCommandBtn* Duplicate() const;

private:
    static const RecordBinding<TCommandBtn>& record();
    void runCommand();
    void showCaption();
    void loadBitmap();
    // The session of the button's form; none for a button outside a run-time form.
    TZThread* session() const;

    QString m_designCaption;
    bool m_designing = false;
};

}  // namespace zentra
