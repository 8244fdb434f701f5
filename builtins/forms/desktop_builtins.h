#pragma once
// The general built-ins that reach the desktop: folder and file dialogs, help documents
// and the about box, the mouse position, timers, a few properties of
// any object by handle, the optical-mark built-ins, and turning Word documents into PDF.

#include <QString>
#include <QStringList>

namespace zentra {

class ScriptEngine;

// The Word documents of a folder that match the mask, converted to PDF files in the
// output folder with LibreOffice: "name.doc" gives "name.PDF" (the name is cut at its
// first point). Raises, naming what is missing, when LibreOffice is not installed; the
// names of the files written are returned.
QStringList DistillDirectory(const QString& sourceFolder, const QString& mask, const QString& outputFolder);

// "SelectDir", "SelectFile", "SelectAndOpenFile", "ShowHelp", "FlashDemoHelp",
// "zentravel", "GetCursorPosX", "GetCursorPosY", "SetTimer", "GetInfo", "SetInfo",
// "TopFormAsImage", "OpenOmrTemplate", "OpenOmrReader", "GetOmrItem", "DistillDirectory".
void RegisterDesktopBuiltins(ScriptEngine& engine);

}  // namespace zentra
