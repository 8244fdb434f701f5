#pragma once
// The box dashboard: a window of boxes, one per item an expert agent returns, each with a
// caption bar, text fields, pictures and buttons whose clicks run the expert's script text
// with the box's value (element 1 of "__params"). The layout and the content come from the
// expert's answer (box_layout.h). A resize moves the boxes into as many columns as fit
// without asking again; the letter row scrolls to the first box whose caption starts with
// the letter. "OpenBoxMatrix" opens it. A user with the CEO-dashboard right gets the menu
// "Views", an entry per view ("All", the view "NORMAL", is the one there is): choosing one
// makes it current and asks the expert again; the view is not sent to the expert.

#include "platform/ui/forms.h"
#include "reports/dashboard/box_layout.h"

#include <memory>
#include <vector>

namespace zentra {

class ScriptEngine;
class TAgent;
class TGlowButton;
class TPanel;
class TZThread;

class TBoxesDashboardFrm : public TForm {
    ZENTRA_CLASS
public:
    TBoxesDashboardFrm(TComponent* owner, ScriptEngine& engine, TZThread& session, QString expert,
                       QStringList parameters);
    ~TBoxesDashboardFrm() override;

    // Asks the expert when no boxes are laid out yet, then places every box for the
    // window's width.
    void LayoutBoxes();
    // Asks the expert again at the next layout (a view chosen).
    void Refresh();
    // The view shown, "NORMAL" until one is chosen from "Views".
    const QString& CurrentView() const { return m_currentView; }
    // "Views": the view of that name made current, the boxes asked for again.
    void ChooseView(const QString& name);

    const dashboard::BoxLayout& Layout() const { return m_layout; }
    TScrollBox* BoxArea() const { return m_area; }
    TPanel* LetterRow() const { return m_letterPanel; }
    int BoxCount() const { return int(m_boxes.size()); }
    TPanel* Box(int i) const { return m_boxes.at(size_t(i)).panel; }
    QString BoxValue(int i) const { return m_boxes.at(size_t(i)).value; }
    TGlowButton* BoxButton(int i, int k) const { return m_boxes.at(size_t(i)).buttons.at(size_t(k)); }
    // Scrolls to the first box whose caption starts with the letter; false when none does.
    bool ScrollToLetter(const QString& letter);
    // Runs a button's script with the box's value; a failure is the user's to read.
    void RunButtonScript(int button, int box);

private:
    struct BoxControls {
        TPanel* panel = nullptr;
        TPanel* captionBar = nullptr;
        QString value;
        std::vector<TControl*> fields;
        std::vector<TControl*> pictures;
        std::vector<TGlowButton*> buttons;
    };
    void askExpert();
    void fetchPictures();
    void buildLetters();
    void placeBox(int i);
    void addViewsMenu();

    ScriptEngine& m_engine;
    TZThread& m_session;
    QString m_expert;
    QStringList m_parameters;
    std::unique_ptr<TAgent> m_answer;
    dashboard::BoxLayout m_layout;
    bool m_asked = false;
    QStringList m_pictures;  // local copies of the layout's pictures
    TPanel* m_letterPanel;
    TScrollBox* m_area;
    std::vector<BoxControls> m_boxes;
    QString m_currentView = QStringLiteral("NORMAL");
};

}  // namespace zentra
