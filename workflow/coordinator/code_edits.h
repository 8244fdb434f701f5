#pragma once
// The edits of the action code the coordinator's diagram makes: the snippet of a block
// kind put after a block's last line (a job or event moved there instead), a block's
// lines removed, the whole code re-indented by the blocks' levels, and the action block
// put back into an agent's whole code. The code's text is the only truth; the diagram is
// read from it again after each edit.

#include "workflow/coordinator/block_model.h"

#include <QStringList>

namespace coordinator {

// The kind a toolbar button or menu item stands for (tags 1 to 12), or empty.
QString KindOfTag(int tag);

// The lines a drop of that kind inserts; a moved job or event inserts its own line.
QStringList SnippetLines(const QString& kind, bool moving, const QString& movedText);

// A drop on the line that leaves the block whose last line is `afterLine`: the snippet
// goes after that line; a pending move (`movedLine` > 0) first takes its line out.
QStringList DropSnippet(QStringList lines, int afterLine, const QString& kind, int movedLine, const QString& movedText);

// The code without a block's lines, first to last.
QStringList RemoveLines(QStringList lines, int firstLine, int lastLine);

// Every line of a block indented four blanks per level of its block.
QStringList Reindent(QStringList lines, const TCoord& coord);

// The agent's whole code with its action block ("start_action" to "end_action") replaced;
// a code without one gets the action block at its end.
QString ReplaceActionBlock(const QString& wholeCode, const QString& actionCode);

// The action block of an agent's whole code ("start_action" to "end_action"), or empty.
QString ActionBlockOf(const QString& wholeCode);

// The action block from the agent's compiled action code ("__action_code", which the
// compiler keeps without its first line), closed by "end_action" when it lacks one.
QString ActionBlockOfCompiled(const QString& compiledActionCode);

}  // namespace coordinator
