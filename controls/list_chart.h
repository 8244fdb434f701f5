#pragma once
// The chart of a data list: the user starts collecting (the built-in "CreateChart"),
// clicks the columns to chart and ends the collection; the chart shows the first
// collected column's values as categories and, for each further column that holds
// numbers, their sum per category, or the number of records per category when no
// further column holds numbers. It reads the group's rows once, holding only the sums,
// and draws through the chart module in a window of its own.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;

namespace zentra {

namespace db {
class Dataset;
}

// The columns collected so far: field numbers in the group's rows (from 0), field names
// and the captions shown.
struct ListChartColumns {
    bool collecting = false;
    std::vector<int> fieldNumbers;
    QStringList fields, captions;

    void Start();
    // False when that field is collected already.
    bool Add(int fieldNumber, const QString& field, const QString& caption);
    int Count() const { return int(fieldNumbers.size()); }
};

struct ListChartData {
    QString categoryCaption;
    QStringList categories;
    QStringList setNames;
    std::vector<std::vector<double>> values;  // per set, one value per category
};

// The categories with the largest first set are kept (at most `maxCategories`, the rest
// summed as "Other"), largest first. The rows end where they stood.
ListChartData CollectChartData(db::Dataset& rows, const ListChartColumns& columns, int maxCategories = 20);

class ListChartWindow {
public:
    ListChartWindow(const ListChartData& data, const QString& title);
    ~ListChartWindow();
    ListChartWindow(const ListChartWindow&) = delete;
    ListChartWindow& operator=(const ListChartWindow&) = delete;

    const ListChartData& Data() const { return m_data; }
    QWidget* Window() const;
    void Show();
    // The chart drawn at that size, without a screen.
    QImage Render(QSize size) const;

private:
    ListChartData m_data;
    std::unique_ptr<QWidget> m_view;
};

}  // namespace zentra
