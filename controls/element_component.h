#pragma once
// The generic designer component: lets a form carry a plain framework control the
// platform has no element of its own for (a string grid, a panel or a memo). At run time
// the element hides and its inner control stands in its place; the record stores every
// published property of the inner control by name and value text, and the inner
// control's click reaches the form's script as "<name>.OnClick".

#include "controls/element_contract.h"
#include "forms/zcontrols.h"
#include "platform/ui/grids.h"

#include <QStringList>

namespace zentra {

class TZComponent : public TZPanel, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TZComponent(TComponent* owner);

    QString ElementName;
    QString InnerClass;  // "TStringGrid", "TPanel" or "TMemo"
    // One entry per published property of the inner control's class: "Name:Type", or an
    // event's name followed by its parameter list.
    QStringList PropertyList;

    TControl* Inner() const { return m_inner.get(); }
    // Creates the inner control when there is none and the class is one of the three
    // (others make none); names both after the element and places the inner control over it.
    void CreateInner();

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Component : ") + Name(); }
    void SetDesigning(bool on) override;

protected:
    void BeforeLoad() override;
    void Loaded() override;

private:
    // The inner control's properties as name and value records (tags 7 and 8).
    void writeProperties(TRes& res) const;
    void buildPropertyList();
    void wireEvents();
    void runScript(const QString& procedure, const QStringList& arguments);
    void runDrawCell(TObject* sender, int col, int row, const TRect& rect, TGridDrawState state);

    TRef<TControl> m_inner;  // owned by the element's owner, a child of its parent
    QString m_pendingProperty;
};

}  // namespace zentra
