#pragma once
// The call attendant's two queries on the node tree, with the node's code bound rather
// than written into the text: the prompts of a node (five blocks joined by UNION, one per
// prompt column, so a file named twice plays once), and a node's keys, the nodes they
// lead to and its two procedures.

#include <QString>
#include <QStringList>

namespace zentra::devices {

// Binds :CODE1 … :CODE5, all the node's code; gives FNAME.
QString AttendantPromptQuery();
// Binds :CODE; gives KEY1, CODE1, … KEY10, CODE10, PR_AFTER_KEY, PR_BEFORE_WAVOUT.
QString AttendantKeyQuery();

}  // namespace zentra::devices
