#pragma once
// The developer's commands on a shop-floor screen's layout, shared by the screens' menus:
// the code in a plain editor, another layout file opened, saved (with its backup) and
// saved under another name. Publishing is the layout's own (SchedulerLayout::Publish).

class QWidget;
class QString;

namespace zentra::sched {

class SchedulerLayout;

// The layout's script in an editor over `parent`; accepted text is compiled (not saved).
void EditLayoutCode(QWidget* parent, SchedulerLayout& layout);
// Asks for a ".BSCH" file and loads it with `identity`; false when the user cancelled.
bool OpenLayoutFile(SchedulerLayout& layout, const QString& identity);
// "Save Resource": with a backup of the older file; a layout without a path asks for one.
void SaveLayout(SchedulerLayout& layout);
// "Save As Resource": asks for a path and saves there.
void SaveLayoutAs(SchedulerLayout& layout);

}  // namespace zentra::sched
