/*
 * Writes an expert's rules into a text document and prints that document. WriteRuleReport empties
 * the document, appends the report line by line through ReportWriter and colours the quoted texts
 * in a last pass over the finished blocks. PrintRuleReport sets the job's title and margins on
 * whatever printer it is given, and the PDF function prepares a file printer and goes through it,
 * so both outputs share one layout.
 */
#include "workflow/rules/rule_report.h"

#include "platform/base/exception.h"
#include "workflow/rules/expert_rules.h"

#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace zentra {

namespace {

// Appends lines at a cursor that stays at the end of the text, one text block per line.
class ReportWriter {
public:
    explicit ReportWriter(QTextDocument& document) : m_cursor(&document) {}

    void line(const QString& text = {}, const QColor& colour = Qt::black, int points = 10)
    {
        QTextCharFormat format;
        format.setForeground(colour);
        format.setFontPointSize(points);
        // An empty document already holds one block, so the first line uses that one; a break
        // before it would leave an extra blank line at the top.
        if (!m_first)
            m_cursor.insertBlock();
        m_first = false;
        m_cursor.insertText(text, format);
    }

    // A keyword in red, the rest of the line black.
    void keyword(const QString& indent, const QString& word)
    {
        // The line is opened with the indent alone, then the word is added to the same block in
        // its own format.
        line(indent);
        QTextCharFormat red;
        red.setForeground(Qt::red);
        red.setFontPointSize(10);
        m_cursor.insertText(word, red);
    }

private:
    QTextCursor m_cursor;
    bool m_first = true;
};

// A rule's section as printed: runs of line feeds made one, each line after the first
// indented by a tab and the rule's indentation.
QString sectionText(QString text, const QString& indent)
{
    // Carriage returns go first, otherwise the feeds of CR LF pairs would not stand side by side
    // and the runs below would not be found.
    text.remove(u'\r');
    // Longer runs are replaced before shorter ones: six feeds become three at run 4, and those
    // three become one at run 3.
    for (int run = 4; run >= 2; --run)
        text.replace(QString(run, u'\n'), QStringLiteral("\n"));
    return text.replace(u'\n', QStringLiteral("\n\t") + indent);
}

// Works block by block, so a quoted text never spans two lines. A literal with doubled quotes,
// such as "a""b", matches as two neighbours and is coloured throughout.
void colourQuotes(QTextDocument& document)
{
    static const QRegularExpression quoted(QStringLiteral("\"[^\"\\n]*\""));
    QTextCharFormat teal;
    teal.setForeground(Qt::darkCyan);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        auto matches = quoted.globalMatch(block.text());
        while (matches.hasNext()) {
            const auto match = matches.next();
            QTextCursor cursor(block);
            // Match offsets count from the start of the block, cursor positions from the start of
            // the document, so the block's position is added.
            cursor.setPosition(block.position() + static_cast<int>(match.capturedStart()));
            cursor.setPosition(block.position() + static_cast<int>(match.capturedEnd()), QTextCursor::KeepAnchor);
            // Merging sets the colour alone and keeps the font size that the line was written
            // with.
            cursor.mergeCharFormat(teal);
        }
    }
}

}  // namespace

void WriteRuleReport(const ExpertRules& expert, QTextDocument& document)
{
    document.clear();
    document.setDocumentMargin(40);
    ReportWriter out(document);
    const ExpertRecord& record = expert.expert;
    out.line();
    out.line(QStringLiteral("zentra DovaRuzir"), Qt::blue, 14);
    out.line(QString(70, u'_'));
    out.line();
    out.line(record.code, Qt::black, 16);
    out.line();
    out.line(QString::fromUtf8("Περιγραφή"), Qt::blue);
    // The tab is put after each CR LF before the carriage returns are dropped, so the
    // description's further lines are indented like its first.
    out.line(u'\t'
             + QString(record.description).replace(QStringLiteral("\r\n"), QStringLiteral("\r\n\t")).remove(u'\r'));
    out.line();
    out.line(QString::fromUtf8("Δεδομένα"), Qt::blue);
    // Names and descriptions are paired by index, so inputDescriptions needs an entry for each
    // named input. Unnamed inputs are skipped.
    for (std::size_t i = 0; i < record.inputs.size(); ++i)
        if (!record.inputs[i].isEmpty())
            out.line(u'\t' + record.inputs[i] + QStringLiteral(" : ") + record.inputDescriptions[i]);
    out.line();
    out.line(QString::fromUtf8("Κανόνες λειτουργίας"), Qt::blue);
    out.line();
    for (const ExpertRule& rule : expert.rules) {
        // The level is held between 0 and 4: order 2 gives 12 blanks, and order 7 gives 24, the
        // same as order 4.
        const QString indent(6 * std::clamp(rule.order, 0, 4), u' ');
        out.keyword(indent, rule.order == 0 ? QString::fromUtf8("Οταν ") : QString::fromUtf8("Αν "));
        out.line(indent + u'\t' + sectionText(rule.condition, indent));
        out.keyword(indent, QString::fromUtf8("Τότε "));
        out.line(indent + u'\t' + sectionText(rule.commands, indent));
        if (!rule.explanation.isEmpty()) {
            out.keyword(indent, QString::fromUtf8("Επεξηγήσεις"));
            out.line(indent + u'\t' + sectionText(rule.explanation, indent));
        }
        out.line();
    }
    colourQuotes(document);
}

void PrintRuleReport(const QTextDocument& document, QPrinter& printer)
{
    printer.setDocName(QStringLiteral("Rule Printing"));
    printer.setPageMargins(QMarginsF(1.0, 1.5, 0.75, 1.0), QPageLayout::Inch);
    // The clone is what gets printed, so the document on screen is left alone; the unique_ptr
    // frees it afterwards.
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->print(&printer);
}

void PrintRuleReportToPdf(const QTextDocument& document, const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    PrintRuleReport(document, printer);
    // PrintRuleReport returns no result, so the outcome is judged by the file: a missing or empty
    // one raises.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        throw Exception(QStringLiteral("The rules could not be printed to %1").arg(path));
}

}  // namespace zentra
