/*
 * Keeps one process-wide list of user object classes, each a name, a type_index and a factory, all
 * guarded by one mutex. Registration appends, so duplicates are kept and lookups return the first
 * match. Creation finds the factory under the lock and calls it after the lock is released. Name
 * lookup matches what typeid reports for the object.
 */
#include "imaging/views/vect/QkVUserObject.h"

#include <mutex>
#include <vector>

namespace {

struct TRegistryEntry {
    std::string Name;
    std::type_index Type;
    TQkVUserObjectFactory Factory;
};

std::mutex registryLock;
// Never destroyed: a thread may still load a drawing while the process ends.
auto& registry = *new std::vector<TRegistryEntry>;

} // namespace

void RegisterUserObjectClass(const std::string& name, std::type_index type, TQkVUserObjectFactory factory)
{
    const std::lock_guard lock(registryLock);
    registry.push_back({name, type, std::move(factory)});
}

std::unique_ptr<TQkVUserObject> CreateUserObjectByClassName(const std::string& name)
{
    // The factory is copied so it runs outside the lock. An unknown name leaves it empty, and the
    // call returns null.
    TQkVUserObjectFactory factory;
    {
        const std::lock_guard lock(registryLock);
        for (const TRegistryEntry& entry : registry)
            if (entry.Name == name) {
                factory = entry.Factory;
                break;
            }
    }
    return factory ? factory() : nullptr;
}

std::string GetUserObjectClassName(const TQkVUserObject& object)
{
    const std::lock_guard lock(registryLock);
    for (const TRegistryEntry& entry : registry)
        if (entry.Type == std::type_index(typeid(object)))
            return entry.Name;
    return {};
}

void ReleaseUserObjectClasses()
{
    const std::lock_guard lock(registryLock);
    // After this, every creation returns null and every name lookup returns an empty string until
    // classes are registered again.
    registry.clear();
}
