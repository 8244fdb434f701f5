/*
 * Checks the lifetime and tree rules of components and controls. An owner frees what it owns,
 * while a parent decides z-order, showing and a second path of destruction. Most tests build a
 * small tree on a form or plain component, delete or move one member, then look at what the others
 * still hold. Probe makes destructions countable and reacts to removal notices, and TRef shows
 * when an object has gone.
 */
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zentra;

namespace {

// Counts its own destruction and the removals it is told about.
class Probe : public TComponent {
public:
    Probe(TComponent* owner, int* destroyed) : TComponent(owner), m_destroyed(destroyed) {}
    ~Probe() override { ++*m_destroyed; }
    void Notification(TComponent* c, TOperation op) override
    {
        // The base class handles the notice first; the probe then drops its own plain pointer,
        // which would dangle once the component is freed.
        TComponent::Notification(c, op);
        if (op == opRemove && c == watched)
            watched = nullptr;
    }
    TComponent* watched = nullptr;

private:
    // Points at a counter in the test body, which must outlive the probe because the destructor
    // writes through it.
    int* m_destroyed;
};

}  // namespace

TEST(Component, OwnerListsComponentsInCreationOrderAndFreesThem)
{
    int destroyed = 0;
    auto* owner = new TComponent(nullptr);
    auto* a = new Probe(owner, &destroyed);
    auto* b = new Probe(owner, &destroyed);
    auto* c = new Probe(owner, &destroyed);
    ASSERT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(owner->Components(0), a);
    EXPECT_EQ(owner->Components(2), c);
    EXPECT_EQ(b->ComponentIndex(), 1);
    // Deleting b takes it out of the owner's list, so c moves from index 2 to 1. The owner later
    // frees just a and c, which gives 1 + 2 = 3 destructions.
    delete b;
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(1), c);
    delete owner;
    EXPECT_EQ(destroyed, 3);
}

TEST(Component, NamesAreUniquePerOwnerAndCaseInsensitive)
{
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Edit1");
    EXPECT_EQ(owner.FindComponent(u"EDIT1"), a);
    EXPECT_THROW(b->SetName("edit1"), EComponentError);
    // A refused name leaves the component as it was, here still unnamed.
    EXPECT_TRUE(b->Name().isEmpty());
    EXPECT_THROW(b->SetName("1abc"), EComponentError);
    EXPECT_THROW(b->SetName("a b"), EComponentError);
    b->SetName("Edit2");
    a->SetName("Renamed");
    EXPECT_EQ(owner.FindComponent(u"Edit1"), nullptr);
    EXPECT_EQ(owner.FindComponent(u"renamed"), a);
    // A component of another owner may carry the same name.
    TComponent other(nullptr);
    auto* c = new TComponent(&other);
    EXPECT_NO_THROW(c->SetName("Edit2"));
}

TEST(Component, FreeNotificationClearsReferencesAcrossOwners)
{
    int destroyed = 0;
    // Two separate owners, so the holder can't hear of the target as a sibling would; the link
    // made by FreeNotification has to carry the notice.
    TComponent formA(nullptr), formB(nullptr);
    auto* holder = new Probe(&formA, &destroyed);
    auto* target = new Probe(&formB, &destroyed);
    holder->watched = target;
    holder->FreeNotification(target);
    delete target;
    EXPECT_EQ(holder->watched, nullptr);
    // The notification link is gone both ways: freeing the holder later touches nothing.
    delete holder;
    EXPECT_EQ(destroyed, 2);
}

TEST(Component, SiblingsHearOfARemovedComponent)
{
    int destroyed = 0;
    TComponent owner(nullptr);
    auto* holder = new Probe(&owner, &destroyed);
    auto* target = new Probe(&owner, &destroyed);
    holder->watched = target;
    // No FreeNotification call here: having the same owner is enough to be told.
    delete target;
    EXPECT_EQ(holder->watched, nullptr);
}

TEST(Component, TRefBecomesNullWhenTheComponentGoes)
{
    auto* form = new TForm(nullptr);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    TRef<TEdit> ref(edit);
    TRef<TForm> formRef(form);
    EXPECT_EQ(ref.get(), edit);
    delete form;  // frees the edit as an owned component
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(formRef);
}

TEST(Control, ParentListsControlsInZOrderWithWindowedControlsOnTop)
{
    TForm form(nullptr);
    auto* p1 = new TPanel(&form);
    auto* l1 = new TLabel(&form);
    auto* p2 = new TPanel(&form);
    auto* l2 = new TLabel(&form);
    // The parenting order mixes both kinds, yet the labels end up at 0 and 1 and the panels at 2
    // and 3, each kind in the order it was added.
    for (TControl* c : std::initializer_list<TControl*>{p1, l1, p2, l2})
        c->SetParent(&form);
    ASSERT_EQ(form.ControlCount(), 4);
    EXPECT_EQ(form.Controls(0), l1);
    EXPECT_EQ(form.Controls(1), l2);
    EXPECT_EQ(form.Controls(2), p1);
    EXPECT_EQ(form.Controls(3), p2);
    p1->BringToFront();
    EXPECT_EQ(form.Controls(3), p1);
    l2->SendToBack();
    EXPECT_EQ(form.Controls(0), l2);
    l2->BringToFront();  // the top of the windowless layer, still under the panels
    EXPECT_EQ(form.Controls(1), l2);
    // The back of the windowed layer is index 2, since the two labels keep 0 and 1.
    p1->SendToBack();
    EXPECT_EQ(form.Controls(2), p1);
}

TEST(Control, ParentFreesChildrenItDoesNotOwn)
{
    TForm owner(nullptr);
    auto* panel = new TPanel(&owner);
    panel->SetParent(&owner);
    auto* label = new TLabel(&owner);
    label->SetParent(panel);
    TRef<TLabel> ref(label);
    // The form owns both controls, but the label sits in the panel and goes with it. Both must
    // leave the owner's list, or the form would free them again at the end of the test.
    delete panel;
    EXPECT_FALSE(ref);
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(Control, ParentCycleIsRefused)
{
    TForm form(nullptr);
    auto* outer = new TPanel(&form);
    auto* inner = new TPanel(&form);
    outer->SetParent(&form);
    inner->SetParent(outer);
    // The chain is form, outer, inner. The refusal comes before any change, so outer keeps the
    // form as its parent.
    EXPECT_THROW(outer->SetParent(inner), EComponentError);
    EXPECT_EQ(outer->Parent(), &form);
}

TEST(Control, OwnVisibleFlagAndShowing)
{
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    auto* edit = new TEdit(&form);
    edit->SetParent(panel);
    EXPECT_TRUE(edit->Visible());
    EXPECT_FALSE(edit->Showing());  // the form is not shown yet
    form.Show();
    EXPECT_TRUE(edit->Showing());
    panel->Hide();
    EXPECT_TRUE(edit->Visible());  // its own flag stays
    EXPECT_FALSE(edit->Showing());
    panel->Show();
    EXPECT_TRUE(edit->Showing());
    // With no parent there is no chain up to the shown form, so the edit stops showing although
    // the form is still visible.
    edit->SetParent(nullptr);
    EXPECT_FALSE(edit->Showing());
}

TEST(Control, FormShowAndHideFireTheirEvents)
{
    TForm form(nullptr);
    int shown = 0, hidden = 0;
    form.OnShow = [&](TObject*) { ++shown; };
    form.OnHide = [&](TObject*) { ++hidden; };
    EXPECT_FALSE(form.Visible());
    form.Show();
    // Showing a form that is already visible fires nothing, so the count stays at 1.
    form.Show();
    form.Hide();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
}

TEST(Control, PopupMenuReferenceClearedWhenMenuFreed)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    auto* menu = new TPopupMenu(nullptr);  // owned elsewhere
    edit->SetPopupMenu(menu);
    delete menu;
    EXPECT_EQ(edit->PopupMenu(), nullptr);
}
