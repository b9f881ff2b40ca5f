/*
 * Hands the built-in plug-ins the platform's services, some straight from the stored LinuxPlatform
 * reference and some made or read on each call, so the platform must outlive this context.
 */
#include "Vex_LinuxPluginContext.h"

#include "Vex_LinuxClipboard.h"
#include "Vex_LinuxGLContext.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_LinuxReachability.h"

namespace Vex {

URLLoader* LinuxPluginContext::GetURLLoader() const
{
    return &fPlatform.GetURLLoader();
}

Tavrin::PlatformReachability* LinuxPluginContext::CreateReachability(lua_State* L, const char* address) const
{
    return new Tavrin::LinuxReachability(L, address, fPlatform.GetReachabilityNotifier());
}

void LinuxPluginContext::GetConnectionStatus(bool& isConnected, bool& isMobile) const
{
    const LinuxRoute route = LinuxRoute::Default();
    isConnected = route.exists;
    isMobile = route.exists && route.isCellular;
}

Tavrin::TextClipboard* LinuxPluginContext::GetTextClipboard() const
{
    const LinuxGLContext* context = fPlatform.GetGLContext();
    if (!context || context->IsHeadless()) {
        return nullptr;
    }
    // Made on the first call that finds a window and shared by later calls; callers must not
    // delete it.
    static LinuxClipboard clipboard;
    return &clipboard;
}

} // namespace Vex
