/*
 * Shows an expert's answer as a scrolling window of boxes and keeps that answer, so that a new
 * layout needs no new question. LayoutBoxes is the way in: while m_asked is false it goes through
 * askExpert, which fills m_answer, m_layout, m_pictures and the letter row, and then placeBox
 * reads each box's content out of m_answer. Refresh clears the flag to force a new question. Box
 * controls are made on demand and reused by later answers, with surplus ones hidden. Clicks look
 * up their script and value in the current state.
 */
#include "reports/dashboard/box_dashboard.h"

#include "agents/agent.h"
#include "agents/source_procedure.h"
#include "builtins/data/server_file_copy.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menus.h"  // before the glow button, whose menu it completes
#include "platform/ui/std_controls.h"
#include "script/procedure.h"
#include "workflow/expert_answers.h"

#include <QDir>
#include <QFileInfo>

namespace zentra {

namespace {

constexpr int kLetterRowHeight = 33;

void setPlace(TControl& control, const QRect& r)
{
    control.SetBounds(r.left(), r.top(), r.width(), r.height());
}

}  // namespace

const TClassInfo* TBoxesDashboardFrm::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TBoxesDashboardFrm, TForm>("TBoxesDashboardFrm", [](PropBuilder<TBoxesDashboardFrm>&) {});
    return info;
}

// Builds the empty window only; the expert is not asked until LayoutBoxes runs. The engine and the
// session are held by reference and must outlive the form.
TBoxesDashboardFrm::TBoxesDashboardFrm(TComponent* owner, ScriptEngine& engine, TZThread& session, QString expert,
                                       QStringList parameters)
    : TForm(owner), m_engine(engine), m_session(session), m_expert(std::move(expert)),
      m_parameters(std::move(parameters)), m_letterPanel(new TPanel(this)), m_area(new TScrollBox(this))
{
    SetName(QStringLiteral("BoxesDashboard"));
    SetCaption(QStringLiteral("S"));
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu | biMinimize);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetClientWidth(792);
    // Makes the client area 545 high by adding what the frame takes: a window 400 high with 361
    // inside has 39 of frame, so its height becomes 584.
    SetBounds(Left(), Top(), Width(), 545 + (Height() - ClientHeight()));
    m_letterPanel->SetName(QStringLiteral("Panel1"));
    m_letterPanel->SetParent(this);
    m_letterPanel->SetAlign(alTop);
    m_letterPanel->SetHeight(kLetterRowHeight);
    m_letterPanel->SetVisible(false);
    m_area->SetName(QStringLiteral("BoxArea"));
    m_area->SetParent(this);
    m_area->SetAlign(alClient);
    m_area->SetColor(clWhite);
    // Without the m_asked test, a resize before the first layout would reach LayoutBoxes and put
    // the question to the expert from inside a resize event.
    OnResize = [this](TObject*) {
        if (m_asked)
            LayoutBoxes();
    };
    // Closing has the form freed, so whoever opened it must not use the pointer after that.
    OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    // The right is read once, here; a change to it later does not add or remove the menu of an
    // open window.
    if (m_session.State<UserRights>().CeoDashboard)
        addViewsMenu();
}

TBoxesDashboardFrm::~TBoxesDashboardFrm() = default;

void TBoxesDashboardFrm::addViewsMenu()
{
    // The views a CEO may pick: names and captions, captions translated when shown.
    static const std::vector<std::pair<QString, QString>> views{{QStringLiteral("NORMAL"), QStringLiteral("All")}};
    auto* menu = new TMainMenu(this);
    auto* root = new TMenuItem(this);
    root->SetCaption(TranslateText(&m_session, QStringLiteral("Views")));
    menu->Items()->Add(root);
    int tag = 0;
    for (const auto& [name, caption] : views) {
        auto* item = new TMenuItem(this);
        item->SetCaption(TranslateText(&m_session, caption));
        item->SetTag(++tag);
        // The handler keeps its own copy of the name and does not use the tag, which just numbers
        // the entries from 1.
        item->OnClick = [this, name](TObject*) { ChooseView(name); };
        root->Add(item);
    }
    SetMenu(menu);
}

void TBoxesDashboardFrm::ChooseView(const QString& name)
{
    m_currentView = name;
    Refresh();
}

// The question goes out within this call, because LayoutBoxes finds the flag cleared.
void TBoxesDashboardFrm::Refresh()
{
    m_asked = false;
    LayoutBoxes();
}

void TBoxesDashboardFrm::askExpert()
{
    // The boxes of the previous answer go out of sight first; placeBox shows again those the new
    // answer still counts.
    for (BoxControls& box : m_boxes)
        box.panel->Hide();
    // A fresh agent for each question, so no variable of an earlier answer can show through. It
    // stays alive after this method because placeBox reads from it at every layout, resizes
    // included.
    m_answer = std::make_unique<TAgent>(m_engine);
    AskServerExpert(m_session, m_expert, m_parameters, *m_answer);
    const auto answer = [this](const QString& name, int element) { return m_answer->GetVar(name, element); };
    m_layout =
        dashboard::ReadBoxLayout(answer, [this](const QString& text) { return TranslateText(&m_session, text); });
    if (!m_layout.refusal.isEmpty())
        LogNotice(m_layout.refusal);
    SetCaption(m_layout.caption);
    fetchPictures();
    buildLetters();
    // Set last: if a step above throws, the flag stays false, resizes go on doing nothing and the
    // next LayoutBoxes asks again.
    m_asked = true;
}

// The pictures are the same for every box: fetched once per answer into the application's
// own edits folder.
void TBoxesDashboardFrm::fetchPictures()
{
    m_pictures.clear();
    // With no application in the session the folder is empty, and every picture below becomes an
    // empty entry.
    const QString folder = m_session.Application ? ResolvePath(m_session.Application->MyEditsFolder) : QString();
    for (const QString& name : m_layout.imageNames) {
        // Backslashes are turned first so that QFileInfo sees the directories on every platform:
        // "art\logo.png" gives "logo.png". Names that differ only in their directory share one
        // local file.
        const QString file = QFileInfo(QString(name).replace(u'\\', u'/')).fileName();
        // An empty entry is added, not skipped, because placeBox finds pictures by position: entry
        // k must belong to image k + 1.
        if (file.isEmpty() || folder.isEmpty()) {
            m_pictures << QString();
            continue;
        }
        QDir().mkpath(folder);
        const QString local = QDir(folder).filePath(file);
        try {
            CopyFileFromServer(QStringLiteral("Resource"), QStringLiteral("Path"), file, local, QString(), QString(),
                               m_session);
        } catch (const std::exception& e) {
            // A failed fetch is only logged and the other pictures go on. If a copy from an
            // earlier fetch is still in the folder, the check below picks it up.
            LogNotice(
                QStringLiteral("The dashboard's picture %1 cannot be fetched: %2").arg(name, ExceptionMessage(e)));
        }
        m_pictures << (QFileInfo::exists(local) ? local : QString());
    }
}

void TBoxesDashboardFrm::buildLetters()
{
    // Deleting a control takes it out of the panel's list, so index 0 is the next one each time;
    // the loop's end depends on that. It runs before the letterRow test, so an answer without the
    // row also drops the old buttons.
    while (m_letterPanel->ControlCount() > 0)
        delete m_letterPanel->Controls(0);
    m_letterPanel->SetVisible(m_layout.letterRow);
    if (!m_layout.letterRow)
        return;
    const QString language = m_session.Language.toUpper();
    const QStringList letters = dashboard::BoxLetters(language == u"GREEK" || language == u"HELLENIC");
    for (int i = 0; i < letters.size(); ++i) {
        auto* button = new TGlowButton(this);
        button->SetParent(m_letterPanel);
        // A step of 22 for buttons 20 wide leaves gaps of 2. The 26th Latin letter starts at 22 *
        // 25 + 10 = 560 and ends at 580, inside the client width of 792.
        button->SetBounds(22 * i + 10, 5, 20, 20);
        button->SetCaption(letters[i]);
        button->Font()->SetStyle(FontStyle(fsBold));
        button->SetTag(i);
        // The letter is copied into the handler, since the list ends with this method.
        button->OnClick = [this, letter = letters[i]](TObject*) { ScrollToLetter(letter); };
    }
}

void TBoxesDashboardFrm::LayoutBoxes()
{
    if (!m_asked)
        askExpert();
    // The vector only grows, so controls are reused and not rebuilt. After an answer of 12 boxes
    // and then one of 8, it still holds 12, and the loop below hides those at indexes 8 to 11;
    // BoxCount therefore counts boxes made, not boxes shown.
    if (m_boxes.size() < size_t(m_layout.count))
        m_boxes.resize(size_t(m_layout.count));
    for (size_t i = size_t(m_layout.count); i < m_boxes.size(); ++i)
        if (m_boxes[i].panel)
            m_boxes[i].panel->Hide();
    // Back to the top before placing: a child's Top is relative to the scrolled view, while
    // BoxPlace counts from the top of the content. Placed at a scroll position of 200, the boxes
    // would land 200 too low.
    m_area->VertScrollBar()->SetPosition(0);
    for (int i = 0; i < m_layout.count; ++i)
        placeBox(i);
    m_area->UpdateScrollRange();
}

void TBoxesDashboardFrm::placeBox(int i)
{
    BoxControls& box = m_boxes[size_t(i)];
    const auto answer = [this](const QString& name, int element) { return m_answer->GetVar(name, element); };
    // Boxes count from 0 here but from 1 in the answer, whose element 0 holds the values of the
    // whole window.
    const dashboard::BoxContent content = dashboard::ReadBoxContent(answer, m_layout, i + 1);
    // Made once per index; everything that can differ between answers is set below this block, on
    // every layout.
    if (!box.panel) {
        box.panel = new TPanel(this);
        box.panel->SetName(QStringLiteral("Box%1").arg(i + 1));
        box.panel->SetParent(m_area);
        box.panel->SetColor(clWhite);
        box.panel->SetTag(i);
        box.captionBar = new TPanel(this);
        box.captionBar->SetParent(box.panel);
        box.captionBar->SetAlign(alTop);
        box.captionBar->Font()->SetStyle(FontStyle(fsBold));
        box.captionBar->SetTag(i);
    }
    setPlace(*box.panel, dashboard::BoxPlace(m_layout, i, m_area->ClientWidth()));
    box.panel->Show();
    box.captionBar->SetHeight(m_layout.captionHeight);
    box.captionBar->SetCaption(content.caption);
    box.value = content.value;

    // Labels, pictures and buttons follow one pattern: add controls up to the count, then show
    // those within it and hide the rest, so a later answer may have more or fewer of them.
    while (box.fields.size() < size_t(m_layout.fieldCount)) {
        auto* label = new TLabel(this);
        label->SetParent(box.panel);
        label->SetTag(i);
        box.fields.push_back(label);
    }
    for (size_t k = 0; k < box.fields.size(); ++k) {
        const bool shown = k < size_t(m_layout.fieldCount);
        box.fields[k]->SetVisible(shown);
        if (shown) {
            setPlace(*box.fields[k], dashboard::FieldPlace(m_layout, int(k) + 1));
            // A missing entry gives an empty caption, which also clears the text a reused label
            // had before.
            box.fields[k]->SetCaption(content.fields.value(qsizetype(k)));
        }
    }
    while (box.pictures.size() < size_t(m_layout.imageCount)) {
        auto* image = new TImage(this);
        image->SetParent(box.panel);
        image->SetStretch(true);
        image->SetTag(i);
        box.pictures.push_back(image);
    }
    for (size_t k = 0; k < box.pictures.size(); ++k) {
        const bool shown = k < size_t(m_layout.imageCount);
        box.pictures[k]->SetVisible(shown);
        const QString file = m_pictures.value(qsizetype(k));
        if (shown) {
            setPlace(*box.pictures[k], dashboard::ImagePlace(m_layout, int(k) + 1));
            if (!file.isEmpty())
                static_cast<TImage*>(box.pictures[k])->Picture()->LoadFromFile(file);
        }
    }
    while (box.buttons.size() < size_t(m_layout.buttonCount)) {
        const int k = int(box.buttons.size());
        auto* button = new TGlowButton(this);
        button->SetName(QStringLiteral("Box%1Button%2").arg(i + 1).arg(k + 1));
        button->SetParent(box.panel);
        button->SetTag(i);
        // The handler keeps the two indexes, not the script, so a button reused after a refresh
        // runs the script and value of the new answer.
        button->OnClick = [this, k, i](TObject*) { RunButtonScript(k, i); };
        box.buttons.push_back(button);
    }
    for (size_t k = 0; k < box.buttons.size(); ++k) {
        TGlowButton& button = *box.buttons[k];
        const bool shown = k < size_t(m_layout.buttonCount);
        button.SetVisible(shown);
        if (!shown)
            continue;
        setPlace(button, dashboard::ButtonPlace(m_layout, int(k) + 1));
        button.SetCaption(m_layout.buttonCaptions.value(qsizetype(k)));
        button.SetHint(m_layout.buttonHints.value(qsizetype(k)));
        button.SetShowHint(true);
    }
}

bool TBoxesDashboardFrm::ScrollToLetter(const QString& letter)
{
    // Bounded by the current count, so hidden boxes of an earlier answer are not matched, and by
    // the vector, which may still be shorter than the layout.
    for (int i = 0; i < m_layout.count && size_t(i) < m_boxes.size(); ++i) {
        const BoxControls& box = m_boxes[size_t(i)];
        if (box.captionBar && box.captionBar->Caption().startsWith(letter, Qt::CaseInsensitive)) {
            TControlScrollBar* bar = m_area->VertScrollBar();
            // Top is relative to the scrolled view, so the present position is added back: a box
            // 900 down the content, seen at position 300, has Top 600, and 600 + 300 = 900.
            bar->SetPosition(box.panel->Top() + bar->Position());
            return true;
        }
    }
    return false;
}

void TBoxesDashboardFrm::RunButtonScript(int button, int box)
{
    // An index outside the list gives an empty string, so it ends in the same quiet return as a
    // button without a script.
    const QString script = m_layout.buttonScripts.value(button);
    if (script.trimmed().isEmpty() || box < 0 || size_t(box) >= m_boxes.size())
        return;
    // Copied out of m_boxes, so the reference in the lambda stays good even if the boxes change
    // while the procedure is being run.
    const QString value = m_boxes[size_t(box)].value;
    try {
        RunSourceProcedure(script, m_session, nullptr,
                           [&value](TProcedure& p) { p.SetVar(QStringLiteral("__params"), value, 1, 1); });
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
}

}  // namespace zentra
