#pragma once
// The "Application Parameters" window a developer opens while designing the application
// (design_appl): the application's settings as an inspector of two columns. An edited
// cell applies when it is left or Enter is pressed, a colour or font when its dialog is
// accepted; closing the window ends the design session, which saves
// the application file when anything changed. One window per program.

#include <QWidget>

class QTableWidget;

namespace zentra {

class TDAppl;

class ApplicationParametersWindow : public QWidget {
public:
    explicit ApplicationParametersWindow(TDAppl& appl);

    // Whether a cell changed a setting since the window opened.
    bool Changed() const { return m_changed; }
    QTableWidget* Table() const { return m_table; }
    // The table row of a parameter by its label; -1 when none has it.
    int RowOf(const QString& label) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fill();
    void apply(int tableRow, const QString& text);
    // Colour and font rows: their dialog, and the button that shows the setting.
    void editByDialog(int tableRow);
    void showDialogValue(int tableRow);

    TDAppl& m_appl;
    QTableWidget* m_table = nullptr;
    bool m_changed = false;
    bool m_filling = false;
};

// Opens the window, or brings the open one to the front.
ApplicationParametersWindow* OpenApplicationParameters(TDAppl& appl);
// The open window; none when it is closed.
ApplicationParametersWindow* OpenedApplicationParameters();

}  // namespace zentra
