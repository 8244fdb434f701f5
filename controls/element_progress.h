#pragma once
// The progress bar and the progress memo scripts use to report long work on a form
// (ProgBarPosition, ProgMemoAdd and their family act on these very controls), and the
// splitter and toolbar container: thin designable wrappers that add the element contract
// to the framework control they look like.

#include "controls/element_contract.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"

namespace zentra {

// Every progress bar takes the component name "ProgressBar", so a form holds one.
class TProgBar1 : public TProgressBar, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TProgBar1(TComponent* owner);
    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Progress Bar : ") + Name(); }
    void SetDesigning(bool on) override;
};

class TProgMemo1 : public TMemo, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TProgMemo1(TComponent* owner);
    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Progress Memo : ") + Name(); }
    void SetDesigning(bool on) override;

protected:
    // Whatever it showed when saved, a memo loads empty, framed, with a vertical bar.
    void Loaded() override;
};

// After loading a splitter is 10 pixels high (5 wide when it splits sideways) and takes
// its form's colour with a minimum size of 100.
class TSplitter1 : public TSplitter, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TSplitter1(TComponent* owner);
    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Splitter :") + Name(); }

protected:
    void Loaded() override;
};

// A toolbar container: wrapping, 100 x 100 buttons, the form's colour.
class TToolBar1 : public TToolBar, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TToolBar1(TComponent* owner);
    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("ToolBar :") + Name(); }

protected:
    void Loaded() override;
};

}  // namespace zentra
