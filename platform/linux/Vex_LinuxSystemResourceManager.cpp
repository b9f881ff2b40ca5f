/*
 * Keeps the observers of each sensor key and runs the matching service only while there are some.
 * Adding and removing both go through Switch, whose edge argument marks the first observer to come
 * or the last to go. Observers are held weakly and recognised by address, so an entry counts until
 * it is removed, even if its observer is already gone.
 */
#include "Vex_LinuxSystemResourceManager.h"

#include <algorithm>

namespace Vex {

LinuxSystemResourceManager& LinuxSystemResourceManager::SharedInstance()
{
    static LinuxSystemResourceManager instance;
    return instance;
}

const std::set<std::string>& LinuxSystemResourceManager::ValidKeys()
{
    static const std::set<std::string> keys = {"Orientation", "Accelerometer", "Gyroscope", "Location", "Heading"};
    return keys;
}

void LinuxSystemResourceManager::SetService(const std::string& key, Service* service)
{
    if (!ValidKeys().count(key)) {
        return;
    }
    // A null service unregisters the key. Erasing does not delete the service, so whoever
    // registered it keeps it alive until then.
    if (service) {
        fServices[key] = service;
    } else {
        fServices.erase(key);
    }
}

LinuxSystemResourceManager::Service* LinuxSystemResourceManager::ServiceFor(const std::string& key) const
{
    auto found = fServices.find(key);
    return found == fServices.end() ? nullptr : found->second;
}

bool LinuxSystemResourceManager::ResourceAvailable(const std::string& key) const
{
    if (!ValidKeys().count(key)) {
        return false;
    }
    // These two depend on a registered service that reports itself available. The other valid keys
    // count as available even with no service set.
    if (key == "Gyroscope" || key == "Heading") {
        Service* service = ServiceFor(key);
        return service && service->IsAvailable();
    }
    return true;
}

bool LinuxSystemResourceManager::HasObserversForKey(const std::string& key) const
{
    return ObserverCount(key) > 0;
}

size_t LinuxSystemResourceManager::ObserverCount(const std::string& key) const
{
    auto found = fObservers.find(key);
    return found == fObservers.end() ? 0 : found->second.size();
}

// The service is switched only at an edge, but polling is switched for each gyroscope observer. A
// second one gets StartPolling while the service, already running, is left alone. observer is null
// when it has expired.
void LinuxSystemResourceManager::Switch(const std::string& key, Observer* observer, bool start, bool edge)
{
    Service* service = ServiceFor(key);
    // The accelerometer has nothing to start; an absent gyroscope or compass
    // neither starts nor polls.
    if (key == "Accelerometer" || ((key == "Gyroscope" || key == "Heading") && !ResourceAvailable(key))) {
        return;
    }
    if (edge && service) {
        if (start) {
            service->Start();
        } else {
            service->Stop();
        }
    }
    if (key == "Gyroscope" && observer) {
        if (start) {
            observer->StartPolling();
        } else {
            observer->StopPolling();
        }
    }
}

void LinuxSystemResourceManager::AddObserver(const std::shared_ptr<Observer>& observer, const std::string& key)
{
    if (!observer || !ValidKeys().count(key)) {
        return;
    }
    // Creates an empty set at the first use of a key. Sets emptied later stay in the map and count
    // as 0.
    std::vector<Entry>& set = fObservers[key];
    for (const Entry& entry : set) {
        if (entry.identity == observer.get()) {
            return;
        }
    }
    // The service starts before the first observer is in the set.
    Switch(key, observer.get(), true, set.empty());
    set.push_back(Entry{observer.get(), observer});
}

void LinuxSystemResourceManager::RemoveObserver(const Observer* observer, const std::string& key)
{
    auto found = fObservers.find(key);
    if (found == fObservers.end()) {
        return;
    }
    std::vector<Entry>& set = found->second;
    auto at = std::find_if(set.begin(), set.end(), [observer](const Entry& e) { return e.identity == observer; });
    if (at == set.end()) {
        return;
    }
    // Locked before the erase, which destroys the weak pointer that Switch still needs an observer
    // from.
    std::shared_ptr<Observer> live = at->observer.lock();
    set.erase(at);
    // And stops once the last one has left it.
    Switch(key, live.get(), false, set.empty());
}

void LinuxSystemResourceManager::RemoveObserversForKey(const std::string& key)
{
    auto found = fObservers.find(key);
    if (found == fObservers.end()) {
        return;
    }
    std::vector<Entry> copy;
    // The key has no observers any more by the time services and observers are called below.
    copy.swap(found->second);
    for (size_t i = 0; i < copy.size(); ++i) {
        std::shared_ptr<Observer> live = copy[i].observer.lock();
        // With three observers the edge is false, false, true, so the service stops once, with the
        // last.
        Switch(key, live.get(), false, i + 1 == copy.size());
    }
}

void LinuxSystemResourceManager::RemoveObservers()
{
    for (const std::string& key : ValidKeys()) {
        RemoveObserversForKey(key);
    }
}

void LinuxSystemResourceManager::ReportLocationFailure(const std::string& error)
{
    auto found = fObservers.find("Location");
    if (found == fObservers.end()) {
        return;
    }
    // Iterates over a copy, so a LocationFailed that adds or removes observers cannot invalidate
    // the loop. The lock below skips those that have expired meanwhile.
    const std::vector<Entry> copy = found->second;
    for (const Entry& entry : copy) {
        std::shared_ptr<Observer> live = entry.observer.lock();
        if (live && live->TakesLocationFailure()) {
            live->LocationFailed(error);
        }
    }
}

} // namespace Vex
