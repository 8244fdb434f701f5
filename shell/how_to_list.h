#pragma once
// The "How to do list" of a demonstration application: a column docked at the right of the
// main window's forms area, beside the forms rather than over them, shown once the tool
// bars are built, whose links play recorded demonstrations (recording documents of OV_DOC,
// found by their file name) and whose "See More..." opens the list of recordings. The registry value "DEMOTYPE" chooses the links: none for the general ones,
// "CUSTOMERCOMPLAINTS" for the complaint ones, any other value none at all.

#include <QList>
#include <QString>

namespace zentra {

class TDAppl;
class TPanel;
class TZMainForm;

struct HowToLink {
    QString Anchor;
    QString Text;
    QString File;  // the recording it plays; empty for "moreinfo"
};

// The links a demonstration type shows, "See More..." last.
QList<HowToLink> HowToLinks(const QString& demoType);

// Builds and shows the list (a list shown before is replaced); the panel is named
// "HowToList", owned by the window and placed in its forms area (`MPanel`).
TPanel* ShowHowToList(TDAppl& appl, TZMainForm& window);

// Takes the list away (the window's end gives it back before the window goes).
void CloseHowToList(TZMainForm& window);

// A link's action: plays the recording of its document, or opens the recordings' list.
void DemoAnchorClick(TDAppl& appl, const QString& anchor);

}  // namespace zentra
