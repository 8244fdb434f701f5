#pragma once
// The printed form of an expert's rules: its description, its inputs and its rules, each
// rule as "Οταν" (a deeper one "Αν") with its condition, "Τότε" with its commands and
// "Επεξηγήσεις" with its explanations, indented six blanks a level; quoted texts teal.
// Printed on paper through the printer dialog, or to a PDF file.

#include <QString>

class QPrinter;
class QTextDocument;

namespace zentra {

class ExpertRules;

void WriteRuleReport(const ExpertRules& expert, QTextDocument& document);

// The document on the printer with the report's margins (left 1 inch, top 1.5, right 0.75,
// bottom 1) under the job title "Rule Printing".
void PrintRuleReport(const QTextDocument& document, QPrinter& printer);
// The same into a PDF file; raises when it cannot be written.
void PrintRuleReportToPdf(const QTextDocument& document, const QString& path);

}  // namespace zentra
