// The platform's device services: names and identifiers of the machine, haptics,
// event sources the game can switch on and off, sensor rates, location accuracy,
// the device orientation and the input-device manager. The platform owns the
// one instance and answers it from MPlatform::GetDevice.
#pragma once

#include "Vex_Allocator.h"

namespace Vex {

class PlatformInputDeviceManager;

class MPlatformDevice {
public:
    // Event-source kinds, shared with the system library's source names.
    enum EventType {
        kOrientationEvent = 0,
        kAccelerometerEvent = 1,
        kGyroscopeEvent = 2,
        kLocationEvent = 3,
        kHeadingEvent = 4,
        kMultitouchEvent = 5,
        kCollisionEvent = 6,
        kPreCollisionEvent = 7,
        kPostCollisionEvent = 8,
        kParticleCollisionEvent = 9,
        kKeyEvent = 12,
        kInputDeviceStatusEvent = 13,
        kMouseEvent = 14,

        kNumTypes = 15,
        kUnknownEvent = -1
    };

    // Identifier kinds of GetUniqueIdentifier (system.getInfo keys).
    enum IdentifierType {
        kDeviceIdentifier = 0,
        kHardwareIdentifier = 1,
        kOSIdentifier = 2,
        kMacIdentifier = 3,
        kUdidIdentifier = 4,
        kIOSAdvertisingIdentifier = 5,
        kIOSIdentifierForVendor = 7,
    };

    // Where the program runs (system.getInfo("environment")).
    enum EnvironmentType {
        kSimulatorEnvironment = 0,
        kDeviceEnvironment = 1,
        kBrowserEnvironment = 2,
    };

    // Features of Activate and Deactivate.
    enum Feature {
        kUnknownFeature = -1,
        kControllerUserInteraction = 0,
    };

    virtual ~MPlatformDevice() = default;

    // Strings are UTF-8 and stay valid until the current event or frame returns.
    virtual const char* GetName() const = 0;
    virtual const char* GetManufacturer() const = 0;
    virtual const char* GetModel() const = 0;
    // Null when the device has no identifier of that kind.
    virtual const char* GetUniqueIdentifier(IdentifierType kind) const = 0;
    virtual EnvironmentType GetEnvironment() const = 0;
    virtual const char* GetPlatformName() const = 0;
    virtual const char* GetPlatform() const = 0;
    virtual const char* GetPlatformVersion() const = 0;
    virtual const char* GetArchitectureInfo() const = 0;
    // Null when the platform has no input-device manager.
    virtual PlatformInputDeviceManager* GetInputDeviceManager() = 0;

    // type and style are null or names ("impact"/"light", ...).
    virtual void Vibrate(const char* type, const char* style) = 0;
    virtual void VibrateDefault() = 0;

    virtual void BeginNotifications(EventType kind) const = 0;
    virtual void EndNotifications(EventType kind) const = 0;
    // Whether the kind was switched on by BeginNotifications.
    virtual bool IsNotifying(EventType kind) const = 0;
    // Whether this device can deliver events of the kind at all.
    virtual bool DoesNotify(EventType kind) const = 0;

    virtual void SetAccelerometerInterval(U32 frequency) const = 0;
    virtual void SetGyroscopeInterval(U32 frequency) const = 0;
    virtual int ReservedA() const { return 0; }
    virtual int ReservedB() const { return 0; }
    virtual void SetLocationAccuracy(double meters) const = 0;
    virtual void SetLocationThreshold(double meters) const = 0;
    // A DeviceOrientation type.
    virtual int GetOrientation() const = 0;

    // True when the device handled the feature itself.
    virtual bool Activate(Feature feature) const { return false; }
    virtual bool Deactivate(Feature feature) const { return false; }
};

} // namespace Vex
