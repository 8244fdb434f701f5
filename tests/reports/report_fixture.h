#pragma once
// A small customers report with two group levels (country outside, city inside), a detail
// band whose notes wrap and grow it, lined group footers, page header and footer and a
// report header and footer, over five customers in three cities of two countries. Its page
// holds about a dozen bands, so the five customers take two pages.

#include "reports/report_definition.h"
#include "reports/report_renderer.h"
#include "reports/report_script.h"

#include <memory>

namespace zentra::reports::test {

ReportCell Cell(const QString& expression, int left, int width, int column, int alignment = 0);
ReportBand Band(BandKind kind, int height, std::vector<BandElement> elements, const QString& groupField = {},
                int level = 0);
ReportShape TopLine(int width);

ReportDefinition CustomersReport();
std::unique_ptr<RowsReportData> Customers();
std::unique_ptr<RowsReportData> NoCustomers();

// Wrapped text 12 pixels a line, without fonts: layouts compare exactly on any machine.
RenderOptions FixedMeasure(bool groupsCloseAtDataEndOnly = false);

}  // namespace zentra::reports::test
