#pragma once
// TEdit1: the data-entry field of a run-time form. A hidden panel that carries an inner
// editor (placed on the same parent, at the field's bounds: what the user sees and types
// into), a prompt label to its left, and its data binding TDSource. Form panels make
// fields from records 10003 of the form file.
//
// Built here: the record read and written whole (every tag is kept, so a file our writer
// made reads back equal), the one-line text editor, the prompt, and the value loaded,
// shown and posted through the binding. A later issue adds the other editor kinds (combo,
// check, list, memo, date, image, time, code: their kind is stored and they show as a
// one-line editor), the side buttons and drop-down lists, focus and keys, the inspector
// rows and design mode, copying a field for record lines, and the view the application's
// key hook reads of the focused field (HookFieldPort, core/appl_hook_ports.h).

#include "forms/field_source.h"
#include "platform/ui/control.h"
#include "platform/ui/std_controls.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

class TEdit;
class TLabel;
class TRes;

enum class TEdType : quint8 { etEdit, etCombo, etCheck, etList, etMemo, etDate, etImage, etTime, etCode };

class TEdit1 : public TCustomControl {
    ZENTRA_CLASS
public:
    explicit TEdit1(TComponent* owner);
    ~TEdit1() override;

    TDSource& Source() { return m_source; }
    const TDSource& Source() const { return m_source; }

    QString LCaption;
    TEdType Typ = TEdType::etEdit;
    bool WantTabs = false;
    qint32 TabNumber = 0;  // -1: the field is disabled
    qint32 Printed = 1;
    qint32 ForeignEdit = 1;
    qint32 PromptWidth = 0;
    QString EditMask;
    qint32 Password = 0;
    QString BeforeExit;
    qint32 AuxNumber = 0;
    qint32 PrintCol = 0;
    qint32 BorderColor = 0;
    QStringList SelectionColumns;         // "Selection List Format": column field names …
    std::vector<qint32> SelectionWidths;  // … and their widths in percent
    qint32 CallPhone = 0, NowTime = 0, Hyperlink = 0, ExplainValue = 0, ExclZone = 0;
    QString MultiSelectSep;
    // The texts its drop-down offers, filled by scripts (CbLoad and its kin).
    QStringList DropDownItems;
    // Appearance as the record keeps it.
    QString FontName;
    qint32 FontColor = 0, FontSize = 0, FontHeight = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    qint32 BorderWidth = 0, PanelColor = 0, BevelWidth = 1;
    quint8 BevelInner = 0, BevelOuter = 0, AlignmentCode = 0;

    // The raw value last shown ("Text").
    const QString& ShownValue() const { return m_shown; }
    void ShowText(const QString& text);
    // The editor's text ("Text1").
    QString EditorText() const;
    void SetEditorText(const QString& text);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    void SetPrompt(const QString& prompt);
    TEdit* Editor() const { return m_editor.get(); }
    TLabel* PromptLabel() const { return m_prompt.get(); }

    // Record 10003, after its kind word up to and including the end tag / whole.
    void LoadFromRes(TRes& res);
    void SaveToRes(TRes& res) const;

    void SetParent(TWinControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;

private:
    void placeEditor();

    TDSource m_source{*this};
    QString m_shown;
    bool m_readOnly = false;
    TRef<TEdit> m_editor;
    TRef<TLabel> m_prompt;
};

}  // namespace zentra
