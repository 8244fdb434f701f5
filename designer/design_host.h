#pragma once
// What the designer asks of its surroundings: the handles' widgets, the inspector, the
// elements' own fitting, creating and destroying elements, the questions it puts to the
// developer and the help. A live form answers with widgets; a test answers in memory.

#include "designer/design_element.h"

#include <QString>

#include <optional>

namespace zentra::design {

// How an element of a kind leaves the form when the selection is deleted.
enum class Deletion { Destroy, Panel, DataGroup, ReportBand, Keep };
Deletion DeletionOf(ElementKind kind);

class DesignHost {
public:
    virtual ~DesignHost() = default;

    // Handles of selection position `index` (0 to 299): made, placed again, removed. A
    // splitter gets none; `MarkSplitter` paints it red instead.
    virtual void MakeHandles(int /*index*/, DesignElement& /*element*/) {}
    virtual void PlaceHandles(int /*index*/, DesignElement& /*element*/) {}
    virtual void ClearHandles(int /*index*/) {}
    virtual void MarkSplitter(DesignElement& /*element*/) {}

    // The inspector shows this element (none: nothing left to show).
    virtual void Inspect(DesignElement* /*element*/) {}
    // A cell keeps inside its band, a field inside its panel (and places its prompt again).
    virtual void FitIntoParent(DesignElement& /*element*/) {}
    // A selected field placed again while it moves: its prompt follows.
    virtual void Moved(DesignElement& /*element*/) {}

    // A new element of an insert kind (1 to 20), with its first bounds on `parent`; `first`
    // is the first selected element the kind's rule looked at. Null when it cannot be made.
    // `variant` is the navigator kind for kind 7, else 0.
    virtual DesignElement* Create(int kind, DesignElement& parent, DesignElement& first, const QRect& bounds,
                                  int variant) = 0;
    // Runs the data-frame wizard (kind 2 detail or page, kind 16 grid).
    virtual void RunWizard(int /*kind*/, DesignElement& /*first*/) {}
    // A copy of `element` for pass `pass` of a duplication; null for a class not duplicated.
    virtual DesignElement* Duplicate(DesignElement& element, int pass, int distance) = 0;
    // A hidden copy of `element` for the clipboard; null for a class that is not copied.
    virtual DesignElement* CloneForClipboard(DesignElement& /*element*/) { return nullptr; }
    // Places a clipboard copy into `target` and shows it.
    virtual void PasteInto(DesignElement& /*copy*/, DesignElement& /*target*/) {}
    // Destroys one element, after the designer has let go of it.
    virtual void Destroy(DesignElement& element) = 0;
    // Deletes a panel by its data group's rules; false when the panel stays.
    virtual bool DeletePanel(DesignElement& panel) = 0;
    // The entry of `element` in the component list, shown in the inspector's element box.
    virtual QString EntryText(DesignElement& element) = 0;

    // An input box; nullopt when cancelled.
    virtual std::optional<QString> AskText(const QString& prompt, const QString& value) = 0;
    // The developers' help for a keyword.
    virtual void ShowHelp(const QString& /*keyword*/) {}
    // A navigator's current button one place back or forward.
    virtual void MoveNavigatorButton(DesignElement& /*navigator*/, bool /*back*/) {}
};

}  // namespace zentra::design
