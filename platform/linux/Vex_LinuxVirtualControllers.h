// The game controllers of an events file: virtual joysticks of SDL's standard
// game-controller layout (no sensors), attached and driven inside playshell,
// so that their SDL events take the road of a real controller.
#pragma once

#include <SDL.h>

#include <map>
#include <string>

namespace Vex {

class LinuxVirtualControllers {
public:
    LinuxVirtualControllers() = default;
    ~LinuxVirtualControllers();

    LinuxVirtualControllers(const LinuxVirtualControllers&) = delete;
    LinuxVirtualControllers& operator=(const LinuxVirtualControllers&) = delete;

    // SDL's game-controller subsystem must be started. Each returns false,
    // with SDL's message in error, when SDL refuses.
    // Attaches a controller under id; a null name gives a nameless one.
    bool Add(long id, const char* name, std::string& error);
    bool SetButton(long id, SDL_GameControllerButton button, bool down, std::string& error);
    // value: sticks -1..1 (y grows downwards), triggers 0..1.
    bool SetAxis(long id, SDL_GameControllerAxis axis, double value, std::string& error);
    bool Remove(long id, std::string& error);
    // Detaches every controller.
    void Clear();

    // The joystick reading SDL is given for a controller value.
    static Sint16 JoystickValue(SDL_GameControllerAxis axis, double value);

private:
    SDL_Joystick* Find(long id, std::string& error) const;
    static void Detach(SDL_Joystick* joystick);

    std::map<long, SDL_Joystick*> fJoysticks;
};

} // namespace Vex
