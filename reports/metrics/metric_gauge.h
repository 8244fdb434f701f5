#pragma once
// The target gauge of a metric chart: a 270-degree dial from 0 to 100 per cent in three
// sectors (red to 33, yellow to 66, green above), a needle at the share of the target, the
// share as "##0.0 %" and the current value with its unit below. Painted here; no
// instrument component is involved.

#include <QWidget>

namespace zentra {

class MetricGauge : public QWidget {
public:
    explicit MetricGauge(QWidget* parent = nullptr);

    void setValue(double percent, const QString& valueCaption, const QString& unitCaption);
    double percent() const { return m_percent; }
    QSize sizeHint() const override { return {258, 241}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_percent = 0;
    QString m_valueCaption, m_unitCaption;
};

}  // namespace zentra
