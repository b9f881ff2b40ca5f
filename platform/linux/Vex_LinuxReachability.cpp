/*
 * Answers from the kernel's routing state whether a host can be reached, and tells monitors when
 * that state may have changed. A monitor adds itself to the notifier in its constructor and leaves
 * in its destructor; the notifier opens its netlink socket on Add and closes it when the last
 * observer leaves. The loader's watch leads to OnReadable, which calls the observers, and each
 * monitor then looks up its own address and keeps the result for its getters before its listener
 * hears of it. Poll gives the first callback to monitors that no change has reached in time.
 */
#include "Vex_LinuxReachability.h"

#include "Vex_URLLoader.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace Vex {

namespace {

const double kFirstCallbackDelay = 5.0;

// Seconds on the monotonic clock, so setting the system's time neither hastens nor delays a
// first-time callback.
double Now()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// The interface whose address is the local end of a route.
std::string InterfaceOf(const sockaddr* local)
{
    std::string name;
    ifaddrs* list = nullptr;
    // On failure the name stays empty; RouteTo still reports the route, as not cellular.
    if (getifaddrs(&list) != 0) {
        return name;
    }
    for (ifaddrs* a = list; a && name.empty(); a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the
        // family.
        if (!a->ifa_addr || a->ifa_addr->sa_family != local->sa_family) {
            continue;
        }
        if (local->sa_family == AF_INET) {
            if (((const sockaddr_in*)a->ifa_addr)->sin_addr.s_addr == ((const sockaddr_in*)local)->sin_addr.s_addr) {
                name = a->ifa_name;
            }
        } else if (local->sa_family == AF_INET6) {
            if (memcmp(&((const sockaddr_in6*)a->ifa_addr)->sin6_addr, &((const sockaddr_in6*)local)->sin6_addr,
                       sizeof(in6_addr)) == 0) {
                name = a->ifa_name;
            }
        }
    }
    freeifaddrs(list);
    return name;
}

// The route lookup of an unconnected UDP socket's connect: sends nothing.
bool RouteTo(const sockaddr* address, socklen_t length, LinuxRoute& route)
{
    const int s = socket(address->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return false;
    }
    // Connecting a datagram socket makes the kernel choose a route and a local address, and fails
    // when it has no route to the target.
    bool ok = connect(s, address, length) == 0;
    if (ok) {
        sockaddr_storage local;
        socklen_t localLength = sizeof local;
        // The local address chosen by connect identifies the outgoing interface.
        if (getsockname(s, (sockaddr*)&local, &localLength) == 0) {
            route.interfaceName = InterfaceOf((const sockaddr*)&local);
        }
    }
    close(s);
    // After a failed connect the route is left as it was, so Lookup can pass the same one for each
    // address in turn.
    if (ok) {
        route.exists = true;
        route.isCellular = LinuxRoute::IsCellularInterface(route.interfaceName);
    }
    return ok;
}

} // namespace

bool LinuxRoute::IsCellularInterface(const std::string& name)
{
    // The name becomes one component of a path, so a slash must not lead elsewhere in the file
    // system.
    if (name.empty() || name.find('/') != std::string::npos) {
        return false;
    }
    std::ifstream uevent("/sys/class/net/" + name + "/uevent");
    std::string line;
    while (std::getline(uevent, line)) {
        if (line == "DEVTYPE=wwan") {
            return true;
        }
    }
    return false;
}

// Tries the target as an IPv6 text, then as an IPv4 text, then as a host name. A null or empty
// target, or a name that does not resolve, gives a route whose exists is false.
LinuxRoute LinuxRoute::Lookup(const char* target)
{
    LinuxRoute route;
    if (!target || !*target) {
        return route;
    }
    sockaddr_in6 v6;
    memset(&v6, 0, sizeof v6);
    v6.sin6_family = AF_INET6;
    // The port only completes the address: nothing is sent, so no service has to listen there.
    v6.sin6_port = htons(9);
    sockaddr_in v4;
    memset(&v4, 0, sizeof v4);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(9);
    if (inet_pton(AF_INET6, target, &v6.sin6_addr) == 1) {
        RouteTo((const sockaddr*)&v6, sizeof v6, route);
        return route;
    }
    if (inet_pton(AF_INET, target, &v4.sin_addr) == 1) {
        RouteTo((const sockaddr*)&v4, sizeof v4, route);
        return route;
    }
    addrinfo hints;
    // A zero family asks for both IPv4 and IPv6 addresses.
    memset(&hints, 0, sizeof hints);
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(target, "9", &hints, &results) != 0) {
        return route;
    }
    // One address with a route is enough. If a host has an IPv6 and an IPv4 address and the
    // machine has only IPv4 routes, the first connect fails and the second fills the route.
    for (addrinfo* r = results; r; r = r->ai_next) {
        if (RouteTo(r->ai_addr, r->ai_addrlen, route)) {
            break;
        }
    }
    freeaddrinfo(results);
    return route;
}

LinuxRoute LinuxRoute::Default()
{
    LinuxRoute route;
    std::ifstream v4("/proc/net/route");
    std::string line;
    std::getline(v4, line);  // the heading
    while (std::getline(v4, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refs, use, metric, mask;
        fields >> name >> destination >> gateway >> flags >> refs >> use >> metric >> mask;
        // The flags are hexadecimal text: "0003" gives 3, whose lowest bit says that the route is
        // up.
        const unsigned long f = strtoul(flags.c_str(), nullptr, 16);
        if (destination == "00000000" && mask == "00000000" && (f & 1 /* RTF_UP */)) {
            route.exists = true;
            route.interfaceName = name;
            route.isCellular = IsCellularInterface(name);
            return route;
        }
    }
    std::ifstream v6("/proc/net/ipv6_route");
    while (std::getline(v6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, next, metric, refs, use, flags, name;
        fields >> destination >> prefix >> source >> sourcePrefix >> next >> metric >> refs >> use >> flags >> name;
        const unsigned long f = strtoul(flags.c_str(), nullptr, 16);
        // A default entry may also exist to refuse traffic: flags 0x0201 pass the "up" test but
        // are skipped for the 0x0200 bit.
        if (destination == std::string(32, '0') && prefix == "00" && name != "lo" && (f & 1) &&
            !(f & 0x0200 /* RTF_REJECT */)) {
            route.exists = true;
            route.interfaceName = name;
            route.isCellular = IsCellularInterface(name);
            return route;
        }
    }
    return route;
}

// ----------------------------------------------------------------------------

LinuxReachabilityNotifier::LinuxReachabilityNotifier(URLLoader& loader) : fLoader(loader), fSocket(-1) {}

LinuxReachabilityNotifier::~LinuxReachabilityNotifier()
{
    Close();
}

// Does nothing when already open. After a failure fSocket is -1 again, so the next Add retries;
// until then observers still get their first-time callback from Poll.
void LinuxReachabilityNotifier::Open()
{
    if (fSocket >= 0) {
        return;
    }
    fSocket = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fSocket < 0) {
        return;
    }
    sockaddr_nl address;
    memset(&address, 0, sizeof address);
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (bind(fSocket, (const sockaddr*)&address, sizeof address) != 0) {
        close(fSocket);
        fSocket = -1;
        return;
    }
    fLoader.Watch(fSocket, [this] { OnReadable(); });
}

void LinuxReachabilityNotifier::Close()
{
    if (fSocket >= 0) {
        // Unwatch comes before close, because the system may give a closed descriptor's number to
        // another file. It also ends the use of the callback that captured this.
        fLoader.Unwatch(fSocket);
        close(fSocket);
        fSocket = -1;
    }
}

// Adding an observer again restarts its delay.
void LinuxReachabilityNotifier::Add(Observer* observer)
{
    Open();
    fObservers[observer] = Now() + kFirstCallbackDelay;
}

// Callbacks may call this while a round is being delivered. Removing an observer that was never
// added, such as a monitor without an address, is harmless.
void LinuxReachabilityNotifier::Remove(Observer* observer)
{
    fObservers.erase(observer);
    if (fObservers.empty()) {
        Close();
    }
}

void LinuxReachabilityNotifier::OnReadable()
{
    bool changed = false;
    char buffer[8192];
    // The messages are not parsed, only drained until recv has no more, so a burst of them causes
    // a single round of callbacks.
    for (;;) {
        const ssize_t n = recv(fSocket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) {
            break;
        }
        changed = true;
    }
    if (!changed) {
        return;
    }
    // Callbacks may add or remove observers, so the round runs over a copy of the pointers and
    // looks each one up again before using it.
    std::vector<Observer*> observers;
    for (auto& entry : fObservers) {
        observers.push_back(entry.first);
    }
    for (Observer* observer : observers) {
        auto found = fObservers.find(observer);
        if (found != fObservers.end()) {
            // Zero cancels the pending first-time callback. It is written before the call, since
            // the entry may be gone afterwards.
            found->second = 0.0;
            observer->OnNetworkChange();
        }
    }
}

void LinuxReachabilityNotifier::Poll()
{
    if (fObservers.empty()) {
        return;
    }
    const double now = Now();
    std::vector<Observer*> due;
    for (auto& entry : fObservers) {
        // An observer added at 100.0 is due at 105.0: a Poll at 104.9 passes it over, one at
        // 105.02 delivers, and the zero stored then keeps later ones from repeating it.
        if (entry.second > 0.0 && entry.second <= now) {
            due.push_back(entry.first);
        }
    }
    for (Observer* observer : due) {
        auto found = fObservers.find(observer);
        if (found != fObservers.end() && found->second > 0.0) {
            found->second = 0.0;
            observer->OnFirstTime();
        }
    }
}

// ----------------------------------------------------------------------------

LinuxNetworkReachability::LinuxNetworkReachability(const ValidityToken& token, lua_State* L, const char* address,
                                                   LinuxReachabilityNotifier* notifier)
    : NetworkReachability(token, L, address), fNotifier(notifier), fHasInvokedFirstCallback(false)
{
    // Without an address the monitor is not registered, and its route keeps saying unreachable.
    if (fNotifier && address && *address) {
        fNotifier->Add(this);
    }
}

LinuxNetworkReachability::~LinuxNetworkReachability()
{
    // The notifier keeps plain pointers, so a monitor has to leave it before it is gone, and the
    // notifier must outlive its monitors.
    if (fNotifier) {
        fNotifier->Remove(this);
    }
}

void LinuxNetworkReachability::OnNetworkChange()
{
    // The listener may remove this monitor: nothing is touched after Report.
    fHasInvokedFirstCallback = true;
    // The route is renewed before Report, so the getters already answer with the new state when
    // the listener asks.
    fRoute = LinuxRoute::Lookup(GetAddress());
    Report();
}

void LinuxNetworkReachability::OnFirstTime()
{
    if (!fHasInvokedFirstCallback) {
        OnNetworkChange();
    }
}

} // namespace Vex

namespace Tavrin {

LinuxReachability::LinuxReachability(lua_State* L, const char* address, Vex::LinuxReachabilityNotifier* notifier)
    : PlatformReachability(L, kHostReachability, address), fNotifier(notifier), fHasInvokedFirstCallback(false)
{
    if (fNotifier && address && *address) {
        fNotifier->Add(this);
    }
}

LinuxReachability::~LinuxReachability()
{
    if (fNotifier) {
        fNotifier->Remove(this);
    }
}

// Looks the route up afresh on each call, so the callback sees current answers; fRoute is mutable
// because this method is const.
void LinuxReachability::InvokeCallback() const
{
    fRoute = Vex::LinuxRoute::Lookup(GetAddress());
    PlatformReachability::InvokeCallback();
}

void LinuxReachability::OnNetworkChange()
{
    // The listener may remove this monitor: nothing is touched after the call.
    fHasInvokedFirstCallback = true;
    InvokeCallback();
}

void LinuxReachability::OnFirstTime()
{
    if (!fHasInvokedFirstCallback) {
        OnNetworkChange();
    }
}

} // namespace Tavrin
