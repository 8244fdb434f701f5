#pragma once
// The MIS designer's "Query Design" page: the query built with the mouse. The tables seen
// (full schema or published, mis_visual_query.h) are listed on the left; a double click
// (or "Add Table") puts one into the query, joined to an earlier one where a column refers
// to it. The query's tables unfold into their columns, each with a check box: a checked
// column is in the select list, shown below with its condition, which is typed into its
// "Criteria" cell ("= @COUNTRY" makes a parameter). Every change hands the new query to
// the designer.
//
// The page keeps its query as layout text for the design file: a line "T<tab>table" per
// table, then "C<tab>table<tab>column<tab>criteria" per column.

#include "cube/mis_visual_query.h"

#include <QWidget>

#include <functional>

class QListWidget;
class QTableWidget;
class QTreeWidget;

namespace zentra::cube {

class MisQueryPage : public QWidget {
public:
    explicit MisQueryPage(QWidget* parent);

    // Shows the tables of `view` and starts an empty query.
    void SetView(const MisSchemaView& view);
    const MisSchemaView& View() const { return m_view; }
    const VisualQuery& Query() const { return m_query; }
    // Shows `query` (its tables and columns unknown to the view are left out).
    void SetQuery(const VisualQuery& query);

    void AddTable(const QString& table);
    void RemoveTable(const QString& table);

    std::function<void()> Changed;

private:
    void showQuery();
    void showSelectList();
    void changed();

    MisSchemaView m_view{nullptr, true};
    VisualQuery m_query;
    bool m_showing = false;
    QListWidget* m_tables;
    QTreeWidget* m_columns;
    QTableWidget* m_selectList;
};

QString QueryLayoutText(const VisualQuery& query);
VisualQuery QueryFromLayoutText(const QString& text);

}  // namespace zentra::cube
