#pragma once
// The report page an expression is evaluated on: while a report renders a page, the names
// of its cells and of its data set's fields are values of the expressions it evaluates
// (and of the code its band events run), and crPage, LastPage and crLine tell where the
// rendering stands. The report layer sets it for its thread; no page is current
// otherwise.

#include <QString>

namespace zentra {

class ScriptReportPage {
public:
    virtual ~ScriptReportPage() = default;
    // A cell of the page by its name (case-sensitive): its current value and value type.
    virtual bool Cell(const QString& name, QString& value, int& typeCode) const = 0;
    // Whether the page has a data set, and a field of it by name.
    virtual bool HasDataSet() const = 0;
    virtual bool Field(const QString& name, QString& value, int& typeCode) const = 0;
    // The page being rendered and the last page rendered so far, from 0; the line being
    // written on it, from 1.
    virtual int Page() const = 0;
    virtual int LastPage() const = 0;
    virtual int Line() const = 0;
};

// The page current on this thread; none outside a report's rendering.
const ScriptReportPage* CurrentReportPage();

class ReportPageScope {
public:
    explicit ReportPageScope(const ScriptReportPage* page);
    ~ReportPageScope();
    ReportPageScope(const ReportPageScope&) = delete;
    ReportPageScope& operator=(const ReportPageScope&) = delete;

private:
    const ScriptReportPage* m_previous;
};

}  // namespace zentra
