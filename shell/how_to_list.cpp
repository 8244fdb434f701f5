/*
 * Builds a column of clickable labels in the main window and runs a script line for the one
 * clicked. ShowHowToList reads the demonstration type, gets the links from HowToLinks and stacks
 * one label for each, with the link's anchor held in its click handler. DemoAnchorClick turns that
 * anchor back into a table entry, looks up the stored document by file name and starts its
 * playback. The panel is found again by its component name, both to replace it and to remove it.
 */
#include "shell/how_to_list.h"

#include "application/appl.h"
#include "core/command_text.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/std_controls.h"
#include "shell/main_form.h"
#include "storage/tables/table_builtins.h"

namespace zentra {

namespace {

// Anchors must differ across both tables, since DemoAnchorClick searches them together and stops
// at the first match.
const HowToLink kGeneral[] = {
    {"newtask", "Assign a new Task to me or another Associate", "OV_HELPASSIGNNEWTASK.KREC"},
    {"openactivities", "Activities that I am assigned", "OV_SHOWOPENACTIVITIES.KREC"},
    {"requests", "Requests that I have started (Process Owner)", "OV_SHOWOPENREQUESTS.KREC"},
    {"newtaskmulti", "Assign Tasks to more than one Associate and Track them", "OV_DEMOASSIGNTASKMULTI.KREC"},
    {"seeorganogram", "See the Organization Chart", "OV_SEEORGANOGRAM.KREC"},
};
const HowToLink kComplaints[] = {
    {"newcomplaint", "Start a new Customer Complaint", "OV_NEWCUSOMERCOMPL.KREC"},
    {"seebusinessproc", "See Complaints from the Business perspective", "OV_DEMOBUSINESSPROC.KREC"},
    {"seestarterproc", "See Complaint from the Starter perspective", "OV_SEESTARTERPROC.KREC"},
    {"seeallcomplaints", "See all Customer Complaints in a Form", "OV_SEEALLCOMPLAINTS.KREC"},
    {"seegoodproc", "See Complaints from the Product perspective", "OV_SEEGOODPROCEDURES.KREC"},
};
const HowToLink kMoreInfo{"moreinfo", "See More...", ""};

void runLine(TDAppl& appl, const QString& line)
{
    // Without a main context, or with the script service not there, the click does nothing; the
    // context is dereferenced only after that test.
    if (appl.MainContext && appl.HasService(appl.Services.RunScript, "DemoAnchorClick", "the script engine"))
        appl.Services.RunScript(line, *appl.MainContext, nullptr);
}

constexpr int kListWidth = 280;
constexpr int kMargin = 8;

// A line of the list, wrapped to the list's width; its height follows its text.
TLabel* addLine(TPanel& panel, const QString& text, int top, int width, TColor colour, bool link)
{
    auto* label = new TLabel(&panel);
    label->SetParent(&panel);
    // Wrapped before anything sizes it, so that the label keeps its width and grows down.
    label->SetWordWrap(true);
    // The height given to SetBounds below is only a start: the caller reads the label's height
    // afterwards to place the next line.
    label->SetAutoSize(true);
    label->Font()->SetName(QStringLiteral("Tahoma"));
    label->Font()->SetColor(colour);
    label->Font()->SetStyle(FontStyle(fsBold) | (link ? FontStyle(fsUnderline) : 0));
    label->SetBounds(kMargin, top, width, 18);
    label->SetCaption(text);
    return label;
}

}  // namespace

QList<HowToLink> HowToLinks(const QString& demoType)
{
    QList<HowToLink> links;
    if (demoType.isEmpty())
        links = QList<HowToLink>(std::begin(kGeneral), std::end(kGeneral));
    else if (demoType == u"CUSTOMERCOMPLAINTS")
        links = QList<HowToLink>(std::begin(kComplaints), std::end(kComplaints));
    // Appended for each type, so a value that matches neither table still yields this one link.
    links << kMoreInfo;
    return links;
}

TPanel* ShowHowToList(TDAppl& appl, TZMainForm& window)
{
    // Removes the earlier panel first, so that the name stays unique in the window; deleting null
    // is harmless when there was none.
    delete window.FindComponent(u"HowToList");
    // Stays empty without a main context or application, which selects the general links.
    QString demoType;
    if (appl.MainContext && appl.MainContext->Application)
        demoType = appl.ReadRegistryConfig(appl.MainContext->Application->RegistryKeyName, QStringLiteral("DEMOTYPE"),
                                           false, nullptr);
    // Docked at the right of the forms' area, beside the pages rather than over them: the
    // forms the demonstrations play keep the whole of their own area.
    auto* panel = new TPanel(&window);
    panel->SetName(QStringLiteral("HowToList"));
    panel->SetCaption(QString());
    panel->SetParent(window.MPanel);
    panel->SetBounds(window.MPanel->Width(), 0, kListWidth, window.MPanel->Height());
    panel->SetAlign(alRight);
    const int closeSize = 22;
    int top = kMargin;
    // The title leaves room for the close button: 280 - 24 - 22 = 234 wide from 8, so it ends at
    // 242 and the button starts at 250.
    addLine(*panel, QStringLiteral("How to do list"), top, kListWidth - 3 * kMargin - closeSize, clRed, false);
    top += 26;
    const int lineWidth = kListWidth - 2 * kMargin;
    for (const HowToLink& link : HowToLinks(demoType)) {
        TLabel* label = addLine(*panel, link.Text, top, lineWidth, link.Anchor == u"moreinfo" ? clRed : clBlue, true);
        // The anchor is copied because the list of links is gone once the loop ends; `appl` is
        // held by reference and must outlive the panel.
        label->OnClick = [&appl, anchor = link.Anchor](TObject*) {
            // A failed playback or query is logged here and does not leave the click handler.
            try {
                DemoAnchorClick(appl, anchor);
            } catch (const std::exception& e) {
                LogError(e);
            }
        };
        // Follows the wrapped height: a label 18 high at 34 puts the next at 34 + 18 + 8 = 60.
        top += label->Height() + 8;
    }
    // The user puts the list away; the forms' area takes its place back.
    auto* close = new TButton(panel);
    close->SetParent(panel);
    close->SetCaption(QStringLiteral("x"));
    close->SetBounds(kListWidth - kMargin - closeSize, 4, closeSize, closeSize);
    // Only hides the panel, as deleting it here would destroy the button whose click is still
    // running. It stays the window's until it is replaced or CloseHowToList deletes it.
    close->OnClick = [panel](TObject*) { panel->SetVisible(false); };
    panel->BringToFront();
    panel->SetVisible(true);
    return panel;
}

void CloseHowToList(TZMainForm& window)
{
    delete window.FindComponent(u"HowToList");
}

void DemoAnchorClick(TDAppl& appl, const QString& anchor)
{
    if (anchor == u"moreinfo") {
        runLine(appl, QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_DEMOREC_B.FM\",\"QRY.DATA\",\"ALL_MODE\")"));
        return;
    }
    // Searches both tables whatever the configured type is, so an anchor works even when its link
    // is not on show.
    for (const HowToLink& link : HowToLinks(QString()) + HowToLinks(QStringLiteral("CUSTOMERCOMPLAINTS"))) {
        if (link.Anchor != anchor || link.File.isEmpty())
            continue;
        const QString key = SelectFrom(QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE (FILE_NAME=")
                                           + SqlTextLiteral(link.File) + QLatin1Char(')'),
                                       appl.MainContext);
        // A recording that is not stored plays nothing (an empty key would ask for a file).
        if (!key.isEmpty() && key != u"0")
            runLine(appl, CallCommandText(QStringLiteral("Recording"), {QStringLiteral("PLAYBACK"), key}));
        // The first match ends the search, whether or not its recording was found; an unknown
        // anchor falls out of the loop without effect.
        return;
    }
}

}  // namespace zentra
