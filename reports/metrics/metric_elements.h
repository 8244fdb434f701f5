#pragma once
// The metric elements of forms: the chart of one metric (record 10022, named "_MCHART")
// and the metric dashboard (record 10023, named "_METRIC"). A form file holds their place
// only. On a form of a session they show the real chart and dashboard, their data asked of
// the application's server agent; elsewhere (a tool reading forms) an empty surface.

#include "controls/element_contract.h"
#include "platform/ui/control.h"

namespace zentra {

class FormRuntime;
class TZThread;

class TMChartFrame : public TWinControl, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TMChartFrame(TComponent* owner);
    ~TMChartFrame() override;

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Metric Chart : ") + Name(); }
    void SetDesigning(bool on) override;
    // The session of the form the element stands on; none outside a session's form.
    TZThread* Session() const;

protected:
    void BeforeLoad() override;
};

class TMetricFrame : public TWinControl, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TMetricFrame(TComponent* owner);
    ~TMetricFrame() override;

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Dashboard : ") + Name(); }
    void SetDesigning(bool on) override;
    TZThread* Session() const;

protected:
    void BeforeLoad() override;
};

// Registers records 10022 and 10023 with the form runtime.
void RegisterMetricElements(FormRuntime& forms);

}  // namespace zentra
