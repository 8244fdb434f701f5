#pragma once
// The window of an expert's printed rules (rule_report.h): the document as it will print,
// captioned with the expert's code, with "Print" (the printer dialog) and "PDF" (a file
// the user names).

#include <QDialog>

class QAction;
class QTextEdit;

namespace zentra {

class ExpertRules;

class RulePrintWindow : public QDialog {
public:
    explicit RulePrintWindow(const ExpertRules& expert, QWidget* parent = nullptr);

    QTextEdit* Text() const { return m_text; }
    QAction* PrintAction() const { return m_print; }
    QAction* PdfAction() const { return m_pdf; }

private:
    void print();
    void printToPdf();

    QTextEdit* m_text = nullptr;
    QAction* m_print = nullptr;
    QAction* m_pdf = nullptr;
};

}  // namespace zentra
