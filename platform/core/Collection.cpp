/*
 * Keeps ordered, owned lists of items whose changes are reported through OnUpdate. An item joins
 * or leaves through SetCollection, which calls the collection's InsertItem or RemoveItem. Those
 * two keep items_ and the item's back pointer in step, give each newcomer a fresh id and report
 * the change. BeginUpdate and EndUpdate nest a counter that holds notices back until the outermost
 * EndUpdate sends one notice for the whole collection. Deleting an item takes it out of its
 * collection through its destructor.
 */
#include "platform/core/Collection.h"

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"

#include <algorithm>

// ---- TCollectionItem ------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* collection)
{
    // Rejoining the same collection does nothing, so the item keeps its id and place.
    if (collection_ == collection)
        return;
    if (collection_)
        collection_->RemoveItem(this);
    if (collection)
        collection->InsertItem(this);
}

int32_t TCollectionItem::Index() const
{
    if (!collection_)
        return -1;
    const auto& items = collection_->items_;
    // A linear search, so each call costs time in proportion to the item count.
    return static_cast<int32_t>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int32_t index)
{
    const int32_t current = Index();
    if (current < 0)
        return;
    auto& items = collection_->items_;
    // With 5 items, index 9 lands on 4 and -3 lands on 0.
    index = std::clamp(index, 0, static_cast<int32_t>(items.size()) - 1);
    if (index == current)
        return;
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    // A reorder is reported as a change of the whole collection, not of this item.
    Changed(true);
}

void TCollectionItem::Changed(bool allItems)
{
    if (collection_)
        collection_->Changed(allItems ? nullptr : this);
}

// ---- TCollection ----------------------------------------------------------

TCollection::TCollection(TPersistent* owner, TItemFactory factory) : owner_(owner), factory_(std::move(factory)) {}

TCollection::~TCollection()
{
    updateCount_ = 1; // no update notices while tearing down
    // Each pass deletes the last item, whose destructor calls RemoveItem and shrinks items_, so
    // the loop ends.
    while (!items_.empty())
        delete items_.back();
}

TCollectionItem* TCollection::Items(int32_t index) const
{
    if (index < 0 || index >= Count())
        throw CreateFmt<EListError>("List index out of bounds (%d)", index);
    return items_[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(int32_t id) const
{
    const auto found =
        std::find_if(items_.begin(), items_.end(), [id](const TCollectionItem* item) { return item->id_ == id; });
    return found == items_.end() ? nullptr : *found;
}

TCollectionItem* TCollection::Add()
{
    // The factory may already have joined the item to this collection through its constructor;
    // otherwise it joins here.
    TCollectionItem* item = factory_(this);
    if (item->collection_ != this)
        item->SetCollection(this);
    return item;
}

TCollectionItem* TCollection::Insert(int32_t index)
{
    TCollectionItem* item = Add();
    // Add appends the item, then SetIndex moves it, so any index is clamped into range.
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int32_t index) { delete Items(index); }

void TCollection::Clear()
{
    if (items_.empty())
        return;
    BeginUpdate();
    while (!items_.empty())
        delete items_.back();
    // One notice for the whole clear instead of one per deleted item.
    EndUpdate();
}

void TCollection::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Assigning to itself would Clear the source before copying from it.
    if (other == this)
        return;
    BeginUpdate();
    // The update closes even when an item's Assign throws.
    const TScopeExit endUpdate([&] { EndUpdate(); });
    Clear();
    for (const TCollectionItem* item : other->items_)
        Add()->Assign(item);
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate()
{
    // A surplus EndUpdate at zero is ignored rather than wrapping the counter.
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed(nullptr);
}

void TCollection::Update(TCollectionItem* item)
{
    if (OnUpdate)
        OnUpdate(this, item);
}

void TCollection::InsertItem(TCollectionItem* item)
{
    items_.push_back(item);
    item->collection_ = this;
    // Ids only grow, so an id is not handed out twice by one collection.
    item->id_ = nextId_++;
    Changed(nullptr);
}

void TCollection::RemoveItem(TCollectionItem* item)
{
    std::erase(items_, item);
    item->collection_ = nullptr;
    Changed(nullptr);
}

void TCollection::Changed(TCollectionItem* item)
{
    if (updateCount_ == 0)
        Update(item);
}
