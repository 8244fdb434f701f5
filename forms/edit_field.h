#pragma once
// TEdit1: the data-entry field of a run-time form. A hidden panel that carries an inner
// editor of one of nine kinds (placed on the same parent, at the field's bounds: what the
// user sees and types into), a prompt label to its left, and its data binding TDSource.
// The panel's own caption holds the value's display text, formatted by the binding's
// type with the application's format settings. Form panels make fields from records
// 10003 of the form file (field_record.cpp); the designer's inspector reads and sets a
// field through the rows of field_inspector.h.
//
// The editors, by kind: etEdit a one-line edit (TEdit), etCombo a combo box, etCheck a
// check box, etList a multi-selection list box, etMemo a memo, etDate and etTime a date
// or time editor that can be blank (TBlankDateEdit), etImage a picture (TImage; a picture
// column of the record is shown through QImage), etCode a script editor with line numbers
// and highlighting (TCodeEditor). Every editor's Tag holds the field.
//
// For the field's interaction (entering and leaving, keys, change routines, side buttons
// and drop-down lists) the stable calls are: Source(), Editor() (the focusable editor of
// the current kind), EditorControl(), Kind-typed getters (LineEdit() ... CodeEditor()),
// EditorText()/SetEditorText(), ShowText()/ShownValue()/DisplayText(), SetEditKind(),
// SetEditorVisible(), FocusEditor(), SetReadOnly(), and LeaveEditing(), which takes what
// was typed and keeps the focus with a reason when the text does not read for the type.
// A computed field passes itself (the TEdit1*) as the control of the expression it
// evaluates, so AutoNum can read the field's own text.
//
// In design mode the field's own panel shows instead of its editor: framed, captioned
// with the binding's name, taking the pointer for the designer (SetDesigning).

#include "forms/field_source.h"
#include "platform/ui/control.h"
#include "platform/ui/std_controls.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zentra {

class TBlankDateEdit;
class TCheckBox;
class TCodeEditor;
class TComboBox;
class TEdit;
class TImage;
class TLabel;
class TListBox;
class TMemo;
class TRes;
class TZThread;

enum class TEdType : quint8 { etEdit, etCombo, etCheck, etList, etMemo, etDate, etImage, etTime, etCode };

class TEdit1 : public TCustomControl {
    ZENTRA_CLASS
public:
    explicit TEdit1(TComponent* owner);
    ~TEdit1() override;

    TDSource& Source() { return m_source; }
    const TDSource& Source() const { return m_source; }

    QString LCaption;
    TEdType Typ = TEdType::etEdit;  // read; change through SetEditKind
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
    QString Explanation;
    QString MultiSelectSep;
    // Appearance as the record keeps it.
    QString FontName;
    qint32 FontColor = 0, FontSize = 0, FontHeight = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    qint32 BorderWidth = 0, PanelColor = 0, BevelWidth = 1;
    quint8 BevelInner = 0, BevelOuter = 0, AlignmentCode = 0;
    // The binding's field type when the value was last shown.
    quint8 ShownType = 0;

    // The editor kind: a new kind frees the editor of the old one and makes its own; a
    // check box makes the field 15 x 15 and its value whole.
    void SetEditKind(TEdType kind);

    // The texts its drop-down offers, filled by scripts (CbLoad and its kin); a combo
    // editor offers them at once.
    const QStringList& DropDownItems() const { return m_dropDownItems; }
    void SetDropDownItems(const QStringList& items);

    // The raw value last shown ("Text"); the display text made of it (the panel's caption).
    const QString& ShownValue() const { return m_shown; }
    QString DisplayText() const { return Caption(); }
    void ShowText(const QString& value);
    // The editor's text ("Text1"), by kind (see edit_field.cpp).
    QString EditorText() const;
    void SetEditorText(const QString& text);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    void SetWantTabs(bool on);
    void SetPrompt(const QString& prompt);
    QString PromptText() const { return LCaption; }
    // Shows or hides the current editor and the prompt (the editor takes the tab order).
    void SetEditorVisible(bool show);
    bool IsEditorVisible() const;
    // The line editor's alignment: a number's to the right, as its value is shown; any
    // other value's the field's own.
    TAlignment EditorAlignment() const;
    void FocusEditor();
    // The application's enlarged editing: while the field has the focus its editor is
    // drawn 5 pixels higher at twice the field's size (a field with a drop-down button,
    // but a combo, leaves the button's room: 2 x width - (2 x height - 1)); the field's
    // own bounds stay as designed.
    void SetEnlarged(bool on);
    bool Enlarged() const { return m_enlarged; }

    // Design mode: the panel shows, framed and captioned with the binding's name, and takes
    // the pointer (the designer catches it there); the editor hides and the prompt shows the
    // text as written. Off: the editor comes back, the prompt in the session's language. A
    // data list's column field stays as it is.
    void SetDesigning(bool on);
    bool Designing() const { return m_designing; }
    // The binding's name as design mode shows it: the schema field of the main table, the
    // related table, entry field and field of a lookup ("<error>" when one is missing), else
    // the variable or the field name.
    QString DesignCaption() const;

    // Whether Tab stops at the field: a computed one is read, not typed into.
    bool TabStopsHere() const { return TabNumber >= 0 && m_source.FunctionText.isEmpty(); }

    // The current kind's editor; Editor() is the one that takes the focus (none for a
    // picture).
    TControl* EditorControl() const { return m_editor.get(); }
    TWinControl* Editor() const;
    TEdit* LineEdit() const;
    TComboBox* ComboEditor() const;
    TCheckBox* CheckEditor() const;
    TListBox* ListEditor() const;
    TMemo* MemoEditor() const;  // the memo, or the code editor
    TBlankDateEdit* DateEditor() const;
    TImage* ImageEditor() const;
    TCodeEditor* CodeEditor() const;
    TLabel* PromptLabel() const { return m_prompt.get(); }

    // Takes what the user typed into the binding. When the text does not read for the
    // field's type the field keeps the focus, shows why (RefusalReason, also the editor's
    // hint) and nothing is stored but an empty value.
    bool LeaveEditing();
    // A refusal also shows under the field as a word naming it ("Since: ...").
    const QString& RefusalReason() const { return m_refusal; }
    void SetRefusalReason(const QString& reason);
    // The refusal as the user reads it under the field; empty when there is none.
    QString RefusalText() const;
    // The field's name for the user: its prompt as shown, else its column.
    QString Title() const;

    // A binding with a "TBL List" makes the field a combo whose items are the lines of
    // that code's VALUES1 in the lookup table TBL (read through its index TBL_C).
    void LoadTblList(TZThread* session);

    // Keeps the field inside its parent after a move or resize: cut to the parent's
    // width and height where the parent does not scroll that way, at least 20 x 5, never
    // above or left of it where it does not scroll.
    void FitInParent();
    // A copy of `line`'s template `a` lines further down, `gap` pixels apart: the same
    // kind, text, font, prompt and binding (bound again on its own line).
    static TEdit1* CloneForLine(TEdit1& templ, int a, int gap);
    // The designer's clipboard copy of `templ`: its text, alignment, font, prompt,
    // explanation, bounds and binding (not bound), a plain edit, owned by the template's
    // parent and hidden on no parent until it is pasted.
    static TEdit1* CloneToClipboard(TEdit1& templ);
    // A clipboard copy placed on `parent` and shown there; on a panel it is bound to the
    // field of its name in the panel's data group (elsewhere there is no group to bind to).
    static void PasteInto(TEdit1& field, TWinControl& parent);

    // Record 10003, after its kind word up to and including the end tag / whole
    // (field_record.cpp). A record that ends early (a bad value, a truncated stream) is
    // logged and left: the steps after loading do not run and LoadFromRes returns false.
    bool LoadFromRes(TRes& res);
    void SaveToRes(TRes& res) const;
    // The steps that make a loaded field ready: prompt, format, visibility, anchors.
    void FinishLoading();

    void SetParent(TWinControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;

protected:
    void Paint(TCanvas& canvas) override;

private:
    void createEditor();
    void freeEditor();
    void placeEditor();
    void showRefusal();
    void applyFont(TControl& control) const;

    TDSource m_source{*this};
    QString m_shown;
    QString m_editorValue;
    QString m_refusal;
    QStringList m_dropDownItems;
    bool m_readOnly = false;
    bool m_editorCreated = false;
    bool m_enlarged = false;
    bool m_designing = false;
    TRef<TControl> m_editor;
    TRef<TLabel> m_prompt;
    TRef<TLabel> m_refusalLabel;
};

// The inspector's caption of an editor kind ("Edit" ... "Code Editor") and back (any
// letter case); none for a caption that names no kind.
const char* EditKindCaption(TEdType kind);
std::optional<TEdType> EditKindFromCaption(const QString& caption);

}  // namespace zentra
