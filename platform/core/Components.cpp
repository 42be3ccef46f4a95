/*
 * Implements owned components. Each component lists those it owns, and owner_ points back; Insert
 * and Remove keep both sides in step. Names must be identifiers and unique, ignoring case, within
 * one owner. Destruction marks the component and everything under it as destroying, tells each
 * mutually registered free-notification partner and leaves the owner. It then frees the owned
 * components last first, and each one's siblings hear of it before it goes. Notification travels
 * downward: an owner passes each insertion or removal to every component it currently owns.
 */
#include "platform/core/Components.h"

#include "platform/core/Strings.h"

#include <algorithm>

bool IsValidIdent(const std::string& ident)
{
    const auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    const auto isAlnum = [&](char c) { return isAlpha(c) || (c >= '0' && c <= '9'); };
    // "_a1" passes; "1a" fails on its first character; an empty string fails, as does any
    // non-ASCII byte.
    return !ident.empty() && isAlpha(ident[0]) && std::all_of(ident.begin() + 1, ident.end(), isAlnum);
}

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    AnnounceFreeing();
    DestroyComponents();
}

TComponent* TComponent::Components(int32_t index) const
{
    if (index < 0 || index >= ComponentCount())
        throw CreateFmt<EListError>("List index out of bounds (%d)", index);
    return components_[static_cast<size_t>(index)];
}

int32_t TComponent::ComponentIndex() const
{
    if (!owner_)
        return -1;
    const auto& siblings = owner_->components_;
    return static_cast<int32_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void TComponent::SetName(const std::string& name)
{
    if (name_ == name)
        return;
    // An empty name is always allowed, even when several siblings share it.
    if (!name.empty() && !IsValidIdent(name))
        throw CreateFmt<EComponentError>("'%s' is not a valid component name", name);
    // A change of case only, such as "Btn" to "BTN", skips the clash check, which would otherwise
    // find this component itself.
    if (owner_ && !name.empty() && !SameText(name, name_) && owner_->FindComponent(name))
        throw CreateFmt<EComponentError>("A component named %s already exists", name);
    name_ = name;
}

void TComponent::SetStateFlag(TComponentStateFlag flag, bool on)
{
    // state_ is a bit mask; clearing ANDs with the flag's complement.
    if (on)
        state_ |= flag;
    else
        state_ &= ~static_cast<TComponentState>(flag);
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (TComponent* component : components_)
        if (SameText(component->name_, name))
            return component;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->owner_ == this)
        return;
    // The clash is checked before leaving the old owner, so a failed insert leaves the component
    // where it was.
    if (!component->name_.empty() && FindComponent(component->name_))
        throw CreateFmt<EComponentError>("A component named %s already exists", component->name_);
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    Insert(component);
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    if (!component || component->owner_ != this)
        return;
    // Sent before Remove, while the component is still listed, so it hears of its own removal as
    // well.
    Notification(component, opRemove);
    Remove(component);
}

void TComponent::Insert(TComponent* component)
{
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::Remove(TComponent* component)
{
    std::erase(components_, component);
    component->owner_ = nullptr;
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        TComponent* component = components_.back();
        // Marked before any of its destructors runs, so that it and what it owns work no more.
        component->MarkDestroying();
        // Remove nulls owner_, so the component's own destructor does not try to leave this owner
        // again.
        Remove(component);
        // Its siblings may hold it (an image list of a list view): they hear
        // of it before it goes.
        Notification(component, opRemove);
        delete component;
    }
}

void TComponent::FreeNotification(TComponent* component)
{
    // Components of one owner hear of each other's removal through the owner.
    if (!component || component == this || (owner_ && component->owner_ == owner_))
        return;
    // Each side lists the other at most once, so repeated requests add nothing.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    // Both directions are dropped, as FreeNotification made both.
    std::erase(freeNotifies_, component);
    std::erase(component->freeNotifies_, this);
}

void TComponent::Loaded() { SetStateFlag(csLoading, false); }

void TComponent::Notification(TComponent* component, TOperation operation)
{
    // The partner forgets the removed component, so no later notice reaches a freed object.
    if (operation == opRemove && component)
        RemoveFreeNotification(component);
    // A copy: a handler may free or move components while the news spreads.
    const std::vector<TComponent*> owned = components_;
    for (TComponent* child : owned)
        if (std::find(components_.begin(), components_.end(), child) != components_.end())
            child->Notification(component, operation);
}

void TComponent::AnnounceFreeing()
{
    MarkDestroying();
    // Tell those that refer to this component, newest request first.
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        // Dropped from the other's list before it is told, so the two stop referring to each
        // other.
        std::erase(other->freeNotifies_, this);
        other->Notification(this, opRemove);
    }
    // Still set unless DestroyComponents already removed this one from its owner.
    if (owner_)
        owner_->RemoveComponent(this);
}

void TComponent::MarkDestroying()
{
    const bool first = !HasState(csDestroying);
    state_ |= csDestroying;
    // Destroying runs once, though an owner marks its children and each child's destructor marks
    // itself again.
    if (first)
        Destroying();
    // Recurses, so the whole subtree is marked before anything in it is freed.
    for (TComponent* child : components_)
        child->MarkDestroying();
}
