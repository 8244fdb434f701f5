/*
 * Shows an expert's rule report in a read-only window and prints it on paper or to a PDF file. The
 * constructor writes the report once into the text box's own document, and both actions print that
 * document, so paper and file match the screen. Changes made to the rules afterwards do not appear
 * in an open window.
 */
#include "workflow/rules/rule_print_window.h"

#include "core/users/user_interaction.h"
#include "platform/base/exception_message.h"
#include "workflow/rules/expert_rules.h"
#include "workflow/rules/rule_report.h"

#include <QAction>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace zentra {

RulePrintWindow::RulePrintWindow(const ExpertRules& expert, QWidget* parent) : QDialog(parent)
{
    // The title also serves as the file name that printToPdf suggests.
    setWindowTitle(expert.expert.code);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    m_print = tools->addAction(QStringLiteral("Print"), this, &RulePrintWindow::print);
    m_print->setToolTip(QStringLiteral("Print"));
    m_pdf = tools->addAction(QStringLiteral("PDF"), this, &RulePrintWindow::printToPdf);
    m_pdf->setToolTip(QStringLiteral("Print to a PDF file"));
    layout->addWidget(tools);
    m_text = new QTextEdit(this);
    m_text->setReadOnly(true);
    WriteRuleReport(expert, *m_text->document());
    layout->addWidget(m_text);
    resize(760, 640);
}

void RulePrintWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    dialog.setMinMax(1, 100000);
    dialog.setFromTo(1, 1);
    // The whole document prints whatever range is chosen.
    if (dialog.exec() == QDialog::Accepted)
        PrintRuleReport(*m_text->document(), printer);
}

void RulePrintWindow::printToPdf()
{
    // The name offered is the title plus ".pdf": code "ABC" gives "ABC.pdf".
    FileQuestion question;
    question.Save = true;
    question.Title = QStringLiteral("Print to PDF");
    question.Filter = QStringLiteral("PDF files (*.pdf)");
    question.DefaultExt = QStringLiteral("pdf");
    question.FileName = windowTitle() + QStringLiteral(".pdf");
    const std::optional<QString> path = UserAtScreen().ChooseFile(question);
    // No path, or an empty one, ends the action without a message.
    if (!path || path->isEmpty())
        return;
    // A failure ends here as a message, since an exception must not leave a slot and pass through
    // Qt's event loop.
    try {
        PrintRuleReportToPdf(*m_text->document(), *path);
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
}

}  // namespace zentra
