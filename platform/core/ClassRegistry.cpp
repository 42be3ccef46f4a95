/*
 * Keeps one process-wide registry that maps case-folded class names to owned class records and
 * type indexes to the same records. Registering builds the records, and lookups by name, by type
 * or by an object's dynamic type read them. Each class record reaches its ancestors only through
 * the registry, by parent type at call time. Property lists therefore merge along that chain. The
 * value-coercion helpers at the end turn the variant a property carries into the type a setter
 * needs, or raise EPropertyConvertError.
 */
#include "platform/core/ClassRegistry.h"

#include "platform/core/Strings.h"

#include <map>
#include <mutex>
#include <unordered_map>

// ---- Enumerations ---------------------------------------------------------

std::string TEnumInfo::NameOf(int64_t ordinal) const
{
    return ordinal >= 0 && ordinal < static_cast<int64_t>(Names.size()) ? Names[static_cast<size_t>(ordinal)]
                                                                        : std::string();
}

int64_t TEnumInfo::ValueOf(const std::string& name) const
{
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameText(Names[i], name))
            return static_cast<int64_t>(i);
    return -1;
}

// ---- Registry -------------------------------------------------------------

namespace {

class Registry {
public:
    Registry();

    TClassInfo& Register(const std::string& name, std::type_index type, std::optional<std::type_index> parent,
                         std::function<bool(const TObject*)> isInstance)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const std::string key = UpperCase(name);
        // A repeated name with the same type returns the existing record, so RegisterClass can be
        // called again to extend a class. The same name with another type is refused.
        if (const auto found = byName_.find(key); found != byName_.end()) {
            if (found->second->Type() != type)
                throw CreateFmt<EFilerError>("A class named %s already exists", name);
            return *found->second;
        }
        auto info = std::make_unique<TClassInfo>(name, type, parent, std::move(isInstance));
        TClassInfo& result = *info;
        byType_[type] = &result;
        byName_[key] = std::move(info);
        // A new class may be a closer ancestor of an already resolved unregistered type, so cached
        // answers are dropped.
        instanceCache_.clear();
        return result;
    }

    const TClassInfo* ByName(const std::string& name)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const auto found = byName_.find(UpperCase(name));
        return found == byName_.end() ? nullptr : found->second.get();
    }

    const TClassInfo* ByType(std::type_index type)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const auto found = byType_.find(type);
        return found == byType_.end() ? nullptr : found->second;
    }

    // Unregistered types resolve to their most derived registered ancestor.
    const TClassInfo* ForObject(const TObject* object)
    {
        if (!object)
            return nullptr;
        const std::type_index type(typeid(*object));
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (const auto found = byType_.find(type); found != byType_.end())
            return found->second;
        // Unregistered dynamic types are answered from the cache, including a cached nullptr, so
        // the full scan runs once per type until the next registration.
        if (const auto cached = instanceCache_.find(type); cached != instanceCache_.end())
            return cached->second;
        const TClassInfo* best = nullptr;
        // Each matching class replaces best only if it descends from it. For an unregistered
        // subclass of TComponent, TObject, TPersistent and TComponent all match, and TComponent is
        // the result whatever the map's name order.
        for (const auto& [key, info] : byName_)
            if (info->IsInstance(object) && (!best || info->InheritsFrom(best)))
                best = info.get();
        instanceCache_[type] = best;
        return best;
    }

private:
    // Recursive because ForObject holds the lock while InheritsFrom calls Parent, which locks
    // again through ByType.
    std::recursive_mutex mutex_;
    std::map<std::string, std::unique_ptr<TClassInfo>> byName_;
    // Points into the records byName_ owns; the unique_ptr keeps each record at a stable address.
    std::unordered_map<std::type_index, TClassInfo*> byType_;
    std::unordered_map<std::type_index, const TClassInfo*> instanceCache_;
};

// Never destroyed: threads and the statics that free components ask it for classes while the
// process ends.
Registry& TheRegistry()
{
    static auto& registry = *new Registry;
    return registry;
}

// Runs inside TheRegistry's first call, before any other code can reach the object, so the root
// lambda neither locks nor clears the cache. The builder below only touches the TComponent record,
// never the registry.
Registry::Registry()
{
    const auto root = [this](const std::string& name, std::type_index type, std::optional<std::type_index> parent,
                             std::function<bool(const TObject*)> isInstance) -> TClassInfo& {
        auto info = std::make_unique<TClassInfo>(name, type, parent, std::move(isInstance));
        TClassInfo& result = *info;
        byType_[type] = &result;
        byName_[UpperCase(name)] = std::move(info);
        return result;
    };
    root("TObject", typeid(TObject), std::nullopt, [](const TObject* o) { return o != nullptr; });
    root("TPersistent", typeid(TPersistent), std::type_index(typeid(TObject)),
         [](const TObject* o) { return dynamic_cast<const TPersistent*>(o) != nullptr; });
    TClassInfo& component = root("TComponent", typeid(TComponent), std::type_index(typeid(TPersistent)),
                                 [](const TObject* o) { return dynamic_cast<const TComponent*>(o) != nullptr; });
    TClassBuilder<TComponent>(component)
        .Property("Name", &TComponent::Name, &TComponent::SetName)
        .Property("Tag", &TComponent::Tag, &TComponent::SetTag)
        .Default(0);
}

} // namespace

TClassInfo& platform_detail::RegisterClassInfo(const std::string& name, std::type_index type,
                                               std::optional<std::type_index> parent,
                                               std::function<bool(const TObject*)> isInstance)
{
    return TheRegistry().Register(name, type, parent, std::move(isInstance));
}

const TClassInfo* GetClass(const std::string& name) { return TheRegistry().ByName(name); }

const TClassInfo& FindClass(const std::string& name)
{
    const TClassInfo* info = GetClass(name);
    if (!info)
        throw CreateFmt<EClassNotFound>("Class %s not found", name);
    return *info;
}

const TClassInfo* GetClassInfo(const TObject* object) { return TheRegistry().ForObject(object); }

TComponent* CreateComponentByClassName(const std::string& className, TComponent* owner)
{
    return FindClass(className).CreateComponent(owner);
}

// ---- TClassInfo -----------------------------------------------------------

TClassInfo::TClassInfo(std::string name, std::type_index type, std::optional<std::type_index> parent,
                       std::function<bool(const TObject*)> isInstance)
    : name_(std::move(name)), type_(type), parent_(parent), isInstance_(std::move(isInstance))
{}

// Resolved on each call. A parent type that was never registered yields nullptr, which ends every
// ancestor walk at this class.
const TClassInfo* TClassInfo::Parent() const { return parent_ ? TheRegistry().ByType(*parent_) : nullptr; }

bool TClassInfo::InheritsFrom(const TClassInfo* other) const
{
    for (const TClassInfo* info = this; info; info = info->Parent())
        if (info == other)
            return true;
    return false;
}

// The walk starts at this class, so a descendant's redeclaration hides the ancestor's property of
// the same name.
const TPropInfo* TClassInfo::FindProperty(const std::string& name) const
{
    for (const TClassInfo* info = this; info; info = info->Parent())
        for (const TPropInfo& prop : info->properties_)
            if (SameText(prop.Name, name))
                return &prop;
    return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::Properties() const
{
    // Inserting at the front leaves the root first. For TComponent the chain is TObject,
    // TPersistent, TComponent.
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* info = this; info; info = info->Parent())
        chain.insert(chain.begin(), info);
    std::vector<const TPropInfo*> result;
    for (const TClassInfo* info : chain)
        for (const TPropInfo& prop : info->properties_) {
            const auto same = std::find_if(result.begin(), result.end(),
                                           [&](const TPropInfo* p) { return SameText(p->Name, prop.Name); });
            // A redeclared name keeps its first slot but takes the later, more derived definition.
            // A descendant redefining "tag" keeps Tag's position after Name.
            if (same == result.end())
                result.push_back(&prop);
            else
                *same = &prop;
        }
    return result;
}

TComponent* TClassInfo::CreateComponent(TComponent* owner) const
{
    if (!factory_)
        throw CreateFmt<EComponentError>("Cannot create an instance of %s", name_);
    return factory_(owner);
}

TPropInfo& TClassInfo::AddProperty(TPropInfo info)
{
    // A same-named own property is overwritten in place rather than duplicated. The deque keeps
    // references stable on push_back, so pointers held by builders stay valid.
    for (TPropInfo& existing : properties_)
        if (SameText(existing.Name, info.Name)) {
            existing = std::move(info);
            return existing;
        }
    properties_.push_back(std::move(info));
    return properties_.back();
}

// ---- Value coercion -------------------------------------------------------

void platform_detail::InvalidValue() { throw EPropertyConvertError("Invalid property value"); }

// Each coercion accepts its own alternative plus listed neighbours; anything else, including
// monostate, raises through the noreturn InvalidValue. A bool reads as 1 or 0 here.
int64_t platform_detail::ToInt(const TPropValue& value)
{
    if (const auto* i = std::get_if<int64_t>(&value))
        return *i;
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    InvalidValue();
}

// An int64_t widens to double. A bool is not accepted.
double platform_detail::ToFloat(const TPropValue& value)
{
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* i = std::get_if<int64_t>(&value))
        return static_cast<double>(*i);
    InvalidValue();
}

// Any nonzero integer reads as true, so 2 becomes true.
bool platform_detail::ToBool(const TPropValue& value)
{
    if (const auto* b = std::get_if<bool>(&value))
        return *b;
    if (const auto* i = std::get_if<int64_t>(&value))
        return *i != 0;
    InvalidValue();
}

std::string platform_detail::ToString(const TPropValue& value)
{
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    InvalidValue();
}

TObject* platform_detail::ToObject(const TPropValue& value)
{
    if (const auto* o = std::get_if<TObject*>(&value))
        return *o;
    // An empty variant stands for a null reference, so clearing an object-kind property passes
    // monostate.
    if (std::holds_alternative<std::monostate>(value))
        return nullptr;
    InvalidValue();
}
