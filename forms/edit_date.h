#pragma once
// TBlankDateEdit: the date and time editor of a data-entry field. Unlike a picker it can
// hold no value at all: a blank date stays blank instead of showing 30/12/1899. The value
// is a day number (fraction the time of day) or blank; the text is written and read with
// the application's format settings, the short date for a date editor and "hh:nn" for a
// time editor. Its window is a line edit whose calendar pops up from a button at its right
// (date editors), so typing, pasting and clearing work as in any field.

#include "platform/ui/std_controls.h"

#include <optional>

namespace zentra {

class TBlankDateEdit : public TEdit {
    ZENTRA_CLASS
public:
    enum Kind { Date, Time };
    explicit TBlankDateEdit(TComponent* owner, Kind kind = Date);

    Kind EditKind() const { return m_kind; }
    void SetEditKind(Kind kind);
    // The day number the text holds, or none when the text is blank or no date.
    std::optional<double> Value() const;
    bool IsBlank() const { return Text().trimmed().isEmpty(); }
    void SetValue(double dayNumber);
    void SetBlank() { SetText(QString()); }
    // The value as text in the editor's format ("" when blank or unreadable).
    QString ValueText() const;
    // Sets the value from a text in any form the format settings read (a date, a date
    // with a time, a time); a blank text, the day 0 text "30/12/1899" or a text that is
    // no date leave the editor blank.
    void SetValueText(const QString& text);
    // The pattern the editor writes its value with.
    QString Pattern() const;

private:
    Kind m_kind;
};

}  // namespace zentra
