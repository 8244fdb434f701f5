#pragma once
// The pictures of a step's outcomes in "Set Status": a telephone for calling again, a
// telephone with a clock for a call at a set time, a letter for mail and the newsletter, a
// stop sign, a thought bubble; none for the empty first outcome. Drawn here, so they look
// the same on every desktop whatever its icon theme.

#include <QIcon>

namespace zentra::sched {

// The picture of outcome `outcome` (0 to 7); a null icon for 0 and any other number.
QIcon StepOutcomeIcon(int outcome);

}  // namespace zentra::sched
