#pragma once
// A report page being rendered, for the script tests: its cell "i" holds 40 and, when it
// has a data set, that set's field "s" holds 2.

#include "script/report_page.h"

namespace zentra::test {

class RenderingPage final : public ScriptReportPage {
public:
    explicit RenderingPage(bool withDataSet) : m_withDataSet(withDataSet) {}

    bool Cell(const QString& name, QString& value, int& typeCode) const override
    {
        if (name != u"i")
            return false;
        value = QStringLiteral("40");
        typeCode = 6;
        return true;
    }
    bool HasDataSet() const override { return m_withDataSet; }
    bool Field(const QString& name, QString& value, int& typeCode) const override
    {
        if (!m_withDataSet || name != u"s")
            return false;
        value = QStringLiteral("2");
        typeCode = 6;
        return true;
    }
    int Page() const override { return 0; }
    int LastPage() const override { return 0; }
    int Line() const override { return 1; }

private:
    bool m_withDataSet;
};

}  // namespace zentra::test
