#pragma once
// The statements the metric server events run, in the Access flavour the query rewrites
// for the session's dialect. Every value a request brings (the user, the table, the
// record, the metric, the relation) is bound through a ":NAME" mark in the order of
// `values`; the dates of a period are written from day numbers, never from request text.

#include <QString>
#include <QStringList>

#include <optional>

namespace zentra {

// What "GetMetricData" lists: the metrics the user may view, every active metric, the
// metrics recorded for one record of one table, or the values of one metric for one
// record, one row per record of its external grouping.
enum class MetricDataMode { Personal, All, Entity, Analytic };

// "PERSONAL_MODE", "ALL_MODE", "ENTITY_MODE", "ANALYTIC_MODE"; none for any other text.
std::optional<MetricDataMode> MetricDataModeOf(const QString& text);

struct MetricStatement {
    QStringList lines;
    QStringList values;  // bound in order
};

// The listing of a data mode for the session's dialect; the user key is read in the personal mode, the table and
// record in the entity and analytic modes, the metric in the analytic mode. With a viewer
// (a user key), the every-metric, entity and analytic modes list only the metrics that
// viewer may view; without one, every metric.
MetricStatement MetricDataStatement(const QString& dialect, MetricDataMode mode, const QString& userKey,
                                    const QString& table, const QString& recordId, const QString& metricKey,
                                    const std::optional<QString>& viewerKey = std::nullopt);

// The count of the viewer's positions that may view the metric.
MetricStatement MetricViewerStatement(const QString& metricKey, const QString& viewerKey);

// The value row a grouped row of the entity and analytic modes names by its highest key.
MetricStatement MetricValueRowStatement(const QString& valueKey);

// The metric's settings, then its values in the period (`fromLiteral`, `toLiteral`: date
// literals of the session's dialect) without a relation, and the comparison values of a
// relation's record (of one external record of it when `externalId` is given) and those
// of the external record itself.
MetricStatement MetricGraphHeadStatement(const QString& metricKey);
MetricStatement MetricSeriesStatement(const QString& metricKey, const QString& fromLiteral, const QString& toLiteral);
MetricStatement MetricComparisonStatement(const QString& metricKey, const QString& fromLiteral,
                                          const QString& toLiteral, const QString& relation, const QString& recordId,
                                          const QString& externalId);
MetricStatement MetricExternalStatement(const QString& metricKey, const QString& fromLiteral, const QString& toLiteral,
                                        const QString& externalId);

}  // namespace zentra
