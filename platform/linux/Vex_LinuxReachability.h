// Reachability over the kernel's own state. The notifier reads a NETLINK_ROUTE
// socket (link, address and route groups) on the main loop and tells every
// monitor that something changed; a monitor then answers from a route lookup
// of its target: an address text directly, a host name through getaddrinfo,
// each checked with the route lookup of an unconnected UDP socket's connect
// (which sends nothing). Cellular means the route's interface is a WWAN
// device (sysfs); Wi-Fi means reachable and not cellular.
#pragma once

#include "Vex_NetworkReachability.h"

#include <map>
#include <string>

namespace Vex {

class URLLoader;

// What the system's routing says about one target.
struct LinuxRoute {
    bool exists = false;
    bool isCellular = false;
    std::string interfaceName;

    // The route to an address text or host name.
    static LinuxRoute Lookup(const char* target);
    // The default route (IPv4, else IPv6).
    static LinuxRoute Default();
    // True when the interface is a WWAN device.
    static bool IsCellularInterface(const std::string& name);
};

class LinuxReachabilityNotifier {
public:
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void OnNetworkChange() = 0;
        // Sent 5 seconds after Add when no change was reported before.
        virtual void OnFirstTime() = 0;
    };

    explicit LinuxReachabilityNotifier(URLLoader& loader);
    ~LinuxReachabilityNotifier();

    LinuxReachabilityNotifier(const LinuxReachabilityNotifier&) = delete;
    LinuxReachabilityNotifier& operator=(const LinuxReachabilityNotifier&) = delete;

    // Starts notifications for observer (the socket opens with the first).
    void Add(Observer* observer);
    void Remove(Observer* observer);
    // Delivers due first-time callbacks; called every frame.
    void Poll();

private:
    void Open();
    void Close();
    void OnReadable();

    URLLoader& fLoader;
    int fSocket;
    std::map<Observer*, double> fObservers;  // observer -> time of its first-time callback (0: done)
};

} // namespace Vex

namespace Tavrin {

// The network library's monitor of one host (network.setStatusListener).
class LinuxReachability : public PlatformReachability, private Vex::LinuxReachabilityNotifier::Observer {
public:
    LinuxReachability(lua_State* L, const char* address, Vex::LinuxReachabilityNotifier* notifier);
    ~LinuxReachability() override;

    bool IsValid() const override { return true; }
    bool IsReachable() const override { return fRoute.exists; }
    bool IsReachableViaCellular() const override { return fRoute.exists && fRoute.isCellular; }
    bool IsReachableViaWiFi() const override { return fRoute.exists && !fRoute.isCellular; }
    void InvokeCallback() const override;

private:
    void OnNetworkChange() override;
    void OnFirstTime() override;

    Vex::LinuxReachabilityNotifier* fNotifier;
    mutable Vex::LinuxRoute fRoute;
    bool fHasInvokedFirstCallback;
};

} // namespace Tavrin

namespace Vex {

// The platform's own monitor (MPlatform::CreateReachability).
class LinuxNetworkReachability : public NetworkReachability, private LinuxReachabilityNotifier::Observer {
public:
    LinuxNetworkReachability(const ValidityToken& token, lua_State* L, const char* address,
                             LinuxReachabilityNotifier* notifier);
    ~LinuxNetworkReachability() override;

    bool IsValid() const override { return true; }
    bool IsReachable() const override { return fRoute.exists; }
    bool IsReachableViaCellular() const override { return fRoute.exists && fRoute.isCellular; }
    bool IsReachableViaWiFi() const override { return fRoute.exists && !fRoute.isCellular; }

private:
    void OnNetworkChange() override;
    void OnFirstTime() override;

    LinuxReachabilityNotifier* fNotifier;
    LinuxRoute fRoute;
    bool fHasInvokedFirstCallback;
};

} // namespace Vex
