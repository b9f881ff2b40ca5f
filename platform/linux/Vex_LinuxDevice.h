// The device services of the Linux platform: the machine's names from the
// kernel and the firmware tables, a per-application identifier kept in the
// preference store, and the event sources this machine and this layer really
// have. There is no sensor, location or haptic service on this platform: those
// sources answer "not available" (DoesNotify false) and vibration does nothing.
// Game controllers are devices of the embedded input-device manager.
#pragma once

#include "Vex_LinuxInputDevice.h"
#include "Vex_MPlatformDevice.h"

#include <string>

namespace Vex {

class MPlatform;

class LinuxDevice : public MPlatformDevice {
public:
    // The preference key of the generated identifier source.
    static const char kIdentifierKey[];  // "TavrinID"

    // What the machine offers the game; found by Probe.
    struct Capabilities {
        bool hasWindow = false;       // keyboard and mouse reach the game through a window
        bool hasTouchscreen = false;  // a touch device is attached
    };

    // platform keeps the identifier; systemRoot is where /sys and /proc are
    // read (tests give a fake tree).
    explicit LinuxDevice(const MPlatform& platform, const std::string& systemRoot = "/");
    ~LinuxDevice() override;

    LinuxDevice(const LinuxDevice&) = delete;
    LinuxDevice& operator=(const LinuxDevice&) = delete;

    // Asks SDL what is attached (call after the window or headless context exists).
    void Probe();
    void SetCapabilities(const Capabilities& capabilities) { fCapabilities = capabilities; }
    const Capabilities& GetCapabilities() const { return fCapabilities; }

    // The device's orientation (a DeviceOrientation type, from an
    // orientation change); returns the previous one (0 when none). Types
    // outside 1..6 are not recorded.
    int RecordOrientation(int orientation);
    // The orientation the interface shows: GetOrientation answers it while
    // no device orientation was recorded.
    void SetInterfaceOrientation(int orientation) { fInterfaceOrientation = orientation; }

    // The last values the game asked for (0 until set).
    U32 GetAccelerometerFrequency() const { return fAccelerometerFrequency; }
    U32 GetGyroscopeFrequency() const { return fGyroscopeFrequency; }
    double GetLocationAccuracy() const { return fLocationAccuracy; }
    double GetLocationThreshold() const { return fLocationThreshold; }
    // Number of Vibrate calls with a known type (the others only warn).
    int GetVibrationCount() const { return fVibrationCount; }

    // MD5 of text as 32 lower-case hexadecimal digits.
    static std::string MD5Hex(const std::string& text);

public:
    const char* GetName() const override;
    const char* GetManufacturer() const override;
    const char* GetModel() const override;
    const char* GetUniqueIdentifier(IdentifierType kind) const override;
    EnvironmentType GetEnvironment() const override;
    const char* GetPlatformName() const override;
    const char* GetPlatform() const override;
    const char* GetPlatformVersion() const override;
    const char* GetArchitectureInfo() const override;
    PlatformInputDeviceManager* GetInputDeviceManager() override;
    LinuxInputDeviceManager& GetLinuxInputDeviceManager() { return fInputDevices; }
    void Vibrate(const char* type, const char* style) override;
    void VibrateDefault() override;
    void BeginNotifications(EventType kind) const override;
    void EndNotifications(EventType kind) const override;
    bool IsNotifying(EventType kind) const override;
    bool DoesNotify(EventType kind) const override;
    void SetAccelerometerInterval(U32 frequency) const override;
    void SetGyroscopeInterval(U32 frequency) const override;
    void SetLocationAccuracy(double meters) const override;
    void SetLocationThreshold(double meters) const override;
    int GetOrientation() const override;

private:
    std::string ReadSystemFile(const char* relativePath) const;

    const MPlatform& fPlatform;
    LinuxInputDeviceManager fInputDevices;
    std::string fSystemRoot;
    Capabilities fCapabilities;
    std::string fName;
    std::string fManufacturer;
    std::string fModel;
    std::string fPlatformVersion;
    std::string fArchitecture;
    mutable std::string fIdentifier;  // computed on first request
    mutable U32 fActiveMask;
    mutable U32 fAccelerometerFrequency;
    mutable U32 fGyroscopeFrequency;
    mutable double fLocationAccuracy;
    mutable double fLocationThreshold;
    int fOrientation;
    int fInterfaceOrientation;
    int fVibrationCount;
};

} // namespace Vex
