#pragma once
// The printf-style formatting of translated message templates, whose arguments are
// always texts: "%s" placeholders with optional index ("%1:s"), left alignment ("%-8s"),
// width and precision ("%.3s" keeps three characters); "%%" is a percent sign.

#include <QString>
#include <QStringList>

namespace zentra {

// Raises EConvertError when a placeholder does not fit text arguments ("Format '%d'
// invalid or incompatible with argument", also for an unknown or unfinished placeholder)
// or names an argument past the last ("No argument for format '%s'"). The first error
// also stands for a text that would outgrow its format and arguments by more than one
// widest padding (1 Mi characters): widths and repeated argument numbers cannot make a
// short format fill the memory.
QString FormatTextArgs(const QString& format, const QStringList& args);

}  // namespace zentra
