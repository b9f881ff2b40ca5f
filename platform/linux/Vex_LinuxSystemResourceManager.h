// The one process-wide owner of the device's keyed services: "Orientation",
// "Accelerometer", "Gyroscope", "Location" and "Heading". Observers register
// for a key; the key's service starts when its first observer arrives and
// stops when its last one leaves. Observers are held weakly: one that is gone
// stays in its key's set (it still counts) until it is removed, but receives
// nothing. Location callbacks reach every live observer of "Location" that
// takes them. Only the orientation service exists on Linux; the others are
// registered by whoever provides them (tests provide fakes).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vex {

class LinuxSystemResourceManager {
public:
    class Observer {
    public:
        virtual ~Observer() = default;
        // The gyroscope's updates began or ended for this observer.
        virtual void StartPolling() {}
        virtual void StopPolling() {}
        // A location failure; observers that do not take it answer false.
        virtual bool TakesLocationFailure() const { return false; }
        virtual void LocationFailed(const std::string& error) {}
    };

    class Service {
    public:
        virtual ~Service() = default;
        virtual bool IsAvailable() const { return true; }
        virtual void Start() = 0;
        virtual void Stop() = 0;
    };

    static LinuxSystemResourceManager& SharedInstance();
    static const std::set<std::string>& ValidKeys();

    LinuxSystemResourceManager() = default;

    // The service behind a key (not owned; null removes it).
    void SetService(const std::string& key, Service* service);
    // False for a key outside the five or one without an available service
    // ("Orientation" and the accelerometer have no availability test).
    bool ResourceAvailable(const std::string& key) const;

    // A key outside the five changes nothing and makes no set.
    void AddObserver(const std::shared_ptr<Observer>& observer, const std::string& key);
    void RemoveObserver(const Observer* observer, const std::string& key);
    void RemoveObserversForKey(const std::string& key);
    void RemoveObservers();

    bool HasSetForKey(const std::string& key) const { return fObservers.count(key) != 0; }
    bool HasObserversForKey(const std::string& key) const;
    size_t ObserverCount(const std::string& key) const;

    // The location service's failure, passed to the observers of "Location".
    void ReportLocationFailure(const std::string& error);

private:
    struct Entry {
        const Observer* identity;
        std::weak_ptr<Observer> observer;
    };
    // Starts (or stops) the key's service when edge (the first observer
    // arrives, the last one left) and the gyroscope's polling of observer.
    void Switch(const std::string& key, Observer* observer, bool start, bool edge);
    Service* ServiceFor(const std::string& key) const;

    std::map<std::string, std::vector<Entry>> fObservers;
    std::map<std::string, Service*> fServices;
};

} // namespace Vex
