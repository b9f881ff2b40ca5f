/*
 * Attaches virtual SDL joysticks under the caller's ids and sets their buttons and axes. Add opens
 * each joystick and keeps its handle in a map; the other calls look the handle up through Find,
 * which also words the error for an unknown id. Remove, Clear and the replacement of an id in Add
 * end in Detach, which takes the device away from SDL and closes the handle.
 */
#include "Vex_LinuxVirtualControllers.h"

#include <cmath>

namespace Vex {

LinuxVirtualControllers::~LinuxVirtualControllers()
{
    Clear();
}

bool LinuxVirtualControllers::Add(long id, const char* name, std::string& error)
{
    SDL_VirtualJoystickDesc desc;
    // Zeroed first, so that the fields not set below, callbacks among them, are empty for SDL.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // SDL names a controller without a name; an empty one stays empty.
    desc.name = name ? name : "";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // The index is a position in SDL's device list and can shift, so it is used at once and only
    // the handle is kept.
    SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!joystick) {
        error = SDL_GetError();
        return false;
    }
    // Triggers rest at 0, not half-way.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    // The lookup creates a null entry for a new id. An id already in use has its old controller
    // detached, but only once the new one is open.
    if (SDL_Joystick* previous = fJoysticks[id]) {
        Detach(previous);
    }
    fJoysticks[id] = joystick;
    return true;
}

SDL_Joystick* LinuxVirtualControllers::Find(long id, std::string& error) const
{
    const auto found = fJoysticks.find(id);
    if (found == fJoysticks.end()) {
        error = "controller " + std::to_string(id) + " is not attached";
        return nullptr;
    }
    return found->second;
}

bool LinuxVirtualControllers::SetButton(long id, SDL_GameControllerButton button, bool down, std::string& error)
{
    SDL_Joystick* joystick = Find(id, error);
    if (!joystick) {
        return false;
    }
    if (SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

Sint16 LinuxVirtualControllers::JoystickValue(SDL_GameControllerAxis axis, double value)
{
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        // SDL maps the joystick's whole range -32768..32767 onto 0..32767:
        // the smallest reading that SDL turns into round(value * 32767).
        const double target = std::round(value * 32767.0);
        // For a trigger at 0.5 the target is 16384, the quotient 32768.5 is rounded up to 32769,
        // and the reading is 1. A value of 0 gives -32768 and 1 gives 32767; the clamp below
        // covers values outside that range.
        const double reading = std::ceil(target * 65535.0 / 32767.0) - 32768.0;
        return (Sint16)std::max(-32768.0, std::min(32767.0, reading));
    }
    // Sticks are scaled evenly on both sides, so -1 gives -32767 and -32768 is not used.
    return (Sint16)std::lround(std::max(-1.0, std::min(1.0, value)) * 32767.0);
}

bool LinuxVirtualControllers::SetAxis(long id, SDL_GameControllerAxis axis, double value, std::string& error)
{
    SDL_Joystick* joystick = Find(id, error);
    if (!joystick) {
        return false;
    }
    if (SDL_JoystickSetVirtualAxis(joystick, axis, JoystickValue(axis, value)) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

bool LinuxVirtualControllers::Remove(long id, std::string& error)
{
    SDL_Joystick* joystick = Find(id, error);
    if (!joystick) {
        return false;
    }
    // The entry goes first, so the map never holds a closed handle.
    fJoysticks.erase(id);
    Detach(joystick);
    return true;
}

void LinuxVirtualControllers::Clear()
{
    for (auto& entry : fJoysticks) {
        Detach(entry.second);
    }
    fJoysticks.clear();
}

void LinuxVirtualControllers::Detach(SDL_Joystick* joystick)
{
    // The instance id stays the same while device indices shift, so the index to detach is
    // searched for by it. The handle is closed last because the id is read from it.
    const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    SDL_JoystickClose(joystick);
}

} // namespace Vex
