/*
 * Replaces real form elements and their host with plain objects in memory, so a Designer can be
 * driven by calls alone. A test builds a tree under one root form with Add, then gives that root
 * to the host and the designer. The host creates, copies and destroys elements in that same tree,
 * so results can be read from the elements as well as from the host's lists. Parents own their
 * children, and an element's alive token expires when it is destroyed.
 */
#pragma once
// Plain elements for the designer's rules: a tree of named elements with bounds, tab
// numbers and bindings, and a host that records what the designer asked of it.

#include "designer/design.h"

#include <QStringList>

#include <map>
#include <memory>

namespace zentra::design::test {

class FakeElement : public DesignElement {
public:
    FakeElement(ElementKind kind, QString name, QRect bounds) : kind(kind), name(std::move(name)), bounds(bounds) {}
    // The token expires before the children and other members go, so a weak pointer to this
    // element is already empty while its subtree is destroyed.
    ~FakeElement() override { alive.reset(); }

    ElementKind Kind() const override { return kind; }
    QString Name() const override { return name; }
    QRect Bounds() const override { return bounds; }
    void SetBounds(const QRect& b) override { bounds = b; }
    DesignElement* Parent() const override { return parent; }
    std::vector<DesignElement*> Children() const override
    {
        std::vector<DesignElement*> out;
        for (const auto& c : children)
            out.push_back(c.get());
        return out;
    }
    int TabNumber() const override { return tab; }
    void SetTabNumber(int n) override { tab = n; }
    FieldBinding Binding() const override { return binding; }
    int GroupIndex() const override { return groupIndex; }
    std::weak_ptr<void> AliveToken() const override { return alive; }

    // The child sits behind a unique_ptr, so the returned reference stays good while later calls
    // grow the vector.
    FakeElement& Add(ElementKind k, const QString& n, QRect b = {0, 0, 100, 18}, FieldBinding fb = {})
    {
        children.push_back(std::make_unique<FakeElement>(k, n, b));
        FakeElement& c = *children.back();
        c.parent = this;
        c.binding = fb;
        return c;
    }
    // Removes and destroys a child (any depth); false when not found.
    bool Remove(DesignElement* e)
    {
        // Only addresses are compared, so an unknown pointer just gives false. The return right
        // after erase matters, since erase invalidates the iterator.
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (it->get() == e) {
                children.erase(it);
                return true;
            }
            if ((*it)->Remove(e))
                return true;
        }
        return false;
    }
    // Looks here first, then depth first through the children in the order they were added; with
    // duplicate names the first one met wins.
    FakeElement* Find(const QString& n)
    {
        if (name == n)
            return this;
        for (auto& c : children)
            if (FakeElement* f = c->Find(n))
                return f;
        return nullptr;
    }

    ElementKind kind;
    QString name;
    QRect bounds;
    FakeElement* parent = nullptr;
    std::vector<std::unique_ptr<FakeElement>> children;
    int tab = 0;
    FieldBinding binding;
    int groupIndex = -1;
    std::shared_ptr<char> alive = std::make_shared<char>();
};

class FakeHost : public DesignHost {
public:
    explicit FakeHost(FakeElement& form) : form(form) {}

    void MakeHandles(int index, DesignElement& e) override { handles[index] = e.Name(); }
    void PlaceHandles(int index, DesignElement&) override { ++placed[index]; }
    void ClearHandles(int index) override { handles.erase(index); }
    void MarkSplitter(DesignElement& e) override { red << e.Name(); }
    void Inspect(DesignElement* e) override { inspected = e ? e->Name() : QString(); }
    void FitIntoParent(DesignElement& e) override { fitted << e.Name(); }

    // The cast needs a FakeElement as parent. The new element's kind is Other whatever number was
    // asked for; the number survives in its name, so 3 gives new3.
    DesignElement* Create(int kind, DesignElement& parent, DesignElement&, const QRect& bounds, int variant) override
    {
        created << QStringLiteral("%1 in %2").arg(kind).arg(parent.Name());
        lastVariant = variant;
        return &static_cast<FakeElement&>(parent).Add(ElementKind::Other, QStringLiteral("new%1").arg(kind), bounds);
    }
    void RunWizard(int kind, DesignElement& first) override
    {
        created << QStringLiteral("wizard %1 on %2").arg(kind).arg(first.Name());
    }
    DesignElement* Duplicate(DesignElement& e, int pass, int distance) override
    {
        if (e.Kind() != ElementKind::Field)
            return nullptr;
        QRect b = e.Bounds();
        // Height 18, distance 5 and pass 2 give 2 * (18 + 5 - 1) = 44 pixels down. With distance 0
        // the first copy's top line falls on the source's bottom line.
        b.moveTop(b.top() + pass * (b.height() + distance - 1));
        auto* p = static_cast<FakeElement*>(e.Parent());
        return &p->Add(ElementKind::Field, e.Name() + QStringLiteral("#%1").arg(pass), b, e.Binding());
    }
    DesignElement* CloneForClipboard(DesignElement& e) override
    {
        // The copy hangs directly under the form, wherever its source stands, and has a default
        // binding.
        return &form.Add(e.Kind(), e.Name() + QStringLiteral("'"), e.Bounds());
    }
    void PasteInto(DesignElement& copy, DesignElement& target) override
    {
        pastes << QStringLiteral("%1 into %2").arg(copy.Name(), target.Name());
    }
    void Destroy(DesignElement& e) override
    {
        // The name is taken first, because Remove destroys e.
        destroyed << e.Name();
        form.Remove(&e);
    }
    bool DeletePanel(DesignElement& panel) override
    {
        if (!panelDeletable)
            return false;
        destroyed << panel.Name();
        return form.Remove(&panel);
    }
    QString EntryText(DesignElement& e) override { return QStringLiteral("Entry : ") + e.Name(); }
    std::optional<QString> AskText(const QString& prompt, const QString& value) override
    {
        asked << prompt;
        // Answers are used up from the front; once none are left, the offered value comes back as
        // if accepted unchanged. A cancelled question (nullopt) is never played.
        if (answers.empty())
            return value;
        QString a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void ShowHelp(const QString& keyword) override { help << keyword; }
    void MoveNavigatorButton(DesignElement& e, bool back) override
    {
        navMoves << e.Name() + (back ? QStringLiteral(" back") : QStringLiteral(" forward"));
    }

    FakeElement& form;
    std::map<int, QString> handles;
    std::map<int, int> placed;
    QStringList red, fitted, created, destroyed, pastes, asked, help, navMoves;
    std::vector<QString> answers;
    QString inspected;
    int lastVariant = 0;
    bool panelDeletable = true;
};

}  // namespace zentra::design::test
