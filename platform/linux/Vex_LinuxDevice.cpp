/*
 * Answers the engine's questions about the machine: its names, identifier, orientation and which
 * kinds of event can arrive. The constructor reads the names once from the host name, uname and
 * files below the system root, and the getters hand out pointers into those strings, which live as
 * long as the device. Probe or SetCapabilities has to run before DoesNotify can report keys, mouse
 * or touch. The identifier is made on first request by hashing a stored random UUID with the
 * private MD5 class. Sensor and location settings are only recorded.
 */
#include "Vex_LinuxDevice.h"

#include "Vex_Console.h"
#include "Vex_DeviceOrientation.h"
#include "Vex_MPlatform.h"
#include "Vex_Preference.h"
#include "Vex_PreferenceValue.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace Vex {

const char LinuxDevice::kIdentifierKey[] = "TavrinID";

namespace {

const char kCategory[] = "app";

// Takes the first line only and strips spaces and tabs at both ends, so "  Acme Corp \n" gives
// "Acme Corp". A blank first line gives an empty string, which the constructor treats as no value.
std::string TrimmedLine(const std::string& text)
{
    const size_t end = text.find_first_of("\r\n");
    std::string line = text.substr(0, end);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
}

// A random (version 4) UUID in the usual upper-case text form; empty when the
// kernel gives no random bytes.
std::string NewUUID()
{
    unsigned char bytes[16];
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, so the loop continues from where the last call
    // stopped.
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0) {
            return std::string();
        }
        filled += (size_t)n;
    }
    // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 the variant,
    // binary 10: 0xAB turns into 0x4B in the first, and 0xFF into 0xBF in the second.
    bytes[6] = (unsigned char)((bytes[6] & 0x0F) | 0x40);
    bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
                  bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// MD5 (RFC 1321).
class MD5 {
public:
    MD5() : fLength(0), fState{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u} {}

    // Input may come in pieces of any size: bytes gather in fBlock, and each full 64 are mixed
    // into fState. The fill level is not stored but follows from fLength, so it is read before the
    // new size is added.
    void Update(const unsigned char* data, size_t size)
    {
        size_t used = (size_t)(fLength % 64);
        fLength += size;
        while (size > 0) {
            const size_t take = std::min(size, 64 - used);
            std::memcpy(fBlock + used, data, take);
            used += take;
            data += take;
            size -= take;
            if (used == 64) {
                Transform(fBlock);
                used = 0;
            }
        }
    }

    void Final(unsigned char digest[16])
    {
        // Taken before the padding, because Update adds the padding to fLength as well.
        const uint64_t bits = fLength * 8;
        static const unsigned char kPad[64] = {0x80};
        const size_t used = (size_t)(fLength % 64);
        // Pads to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes used, 53 are added;
        // with 60 used the length no longer fits, so 60 are added and the message ends one block
        // later. At least one byte, the 0x80, is always added.
        Update(kPad, used < 56 ? 56 - used : 120 - used);
        unsigned char tail[8];
        for (int i = 0; i < 8; ++i) {
            tail[i] = (unsigned char)(bits >> (8 * i));
        }
        Update(tail, 8);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                digest[4 * i + j] = (unsigned char)(fState[i] >> (8 * j));
            }
        }
    }

private:
    static uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

    void Transform(const unsigned char block[64])
    {
        static const uint32_t kK[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
            0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
            0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
            0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
            0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
            0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
            0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
        static const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                       5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                       4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                       6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
        uint32_t m[16];
        for (int i = 0; i < 16; ++i) {
            // Words are put together low byte first whatever the machine's byte order: 01 02 03 04
            // becomes 0x04030201.
            m[i] = (uint32_t)block[4 * i] | ((uint32_t)block[4 * i + 1] << 8) | ((uint32_t)block[4 * i + 2] << 16) |
                   ((uint32_t)block[4 * i + 3] << 24);
        }
        uint32_t a = fState[0], b = fState[1], c = fState[2], d = fState[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                // Each group of 16 steps visits all 16 words once in its own order: this one
                // starts 1, 6, 11, the next 5, 8, 11 and the last 0, 7, 14.
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            const uint32_t next = d;
            d = c;
            c = b;
            b = b + Rotate(a + f + kK[i] + m[g], kShift[i]);
            a = next;
        }
        fState[0] += a;
        fState[1] += b;
        fState[2] += c;
        fState[3] += d;
    }

    uint64_t fLength;
    uint32_t fState[4];
    unsigned char fBlock[64];
};

} // namespace

LinuxDevice::LinuxDevice(const MPlatform& platform, const std::string& systemRoot)
    : fPlatform(platform), fInputDevices(platform.GetAllocator()), fSystemRoot(systemRoot), fActiveMask(0), fAccelerometerFrequency(0),
      fGyroscopeFrequency(0), fLocationAccuracy(0), fLocationThreshold(0), fOrientation(DeviceOrientation::kUnknown),
      fInterfaceOrientation(DeviceOrientation::kPortrait),
      fVibrationCount(0)
{
    if (fSystemRoot.empty()) {
        fSystemRoot = "/";
    }
    // ReadSystemFile appends relative paths directly, so a root such as /tmp/tree needs its
    // closing slash.
    if (fSystemRoot.back() != '/') {
        fSystemRoot += '/';
    }

    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
        fName = host;
    } else {
        fName = "localhost";
    }
    fManufacturer = ReadSystemFile("sys/class/dmi/id/sys_vendor");
    if (fManufacturer.empty()) {
        fManufacturer = "unknown";
    }
    fModel = ReadSystemFile("sys/class/dmi/id/product_name");

    struct utsname system;
    if (uname(&system) == 0) {
        fPlatformVersion = system.release;
        fArchitecture = system.machine;
    }
    // Runs after uname because the architecture stands in for a missing product name.
    if (fModel.empty()) {
        fModel = fArchitecture.empty() ? "Linux" : fArchitecture;
    }
}

LinuxDevice::~LinuxDevice()
{
    for (int kind = kOrientationEvent; kind <= kMultitouchEvent; ++kind) {
        if (IsNotifying((EventType)kind)) {
            EndNotifications((EventType)kind);
        }
    }
}

std::string LinuxDevice::ReadSystemFile(const char* relativePath) const
{
    std::ifstream in(fSystemRoot + relativePath);
    if (!in) {
        return std::string();
    }
    std::stringstream text;
    text << in.rdbuf();
    return TrimmedLine(text.str());
}

void LinuxDevice::Probe()
{
    // Starts from all false and replaces the whole set, so values given to SetCapabilities before
    // are lost. Without SDL's video subsystem neither a window nor a touchscreen is reported.
    Capabilities capabilities;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        capabilities.hasWindow = true;
        capabilities.hasTouchscreen = SDL_GetNumTouchDevices() > 0;
    }
    fCapabilities = capabilities;
}

int LinuxDevice::RecordOrientation(int orientation)
{
    const int previous = fOrientation;
    // Relies on the orientation constants being in sequence. A value outside the range leaves the
    // recorded one in place, and the caller still gets the previous value.
    if (orientation >= DeviceOrientation::kPortrait && orientation <= DeviceOrientation::kFaceDown) {
        fOrientation = orientation;
    }
    return previous;
}

std::string LinuxDevice::MD5Hex(const std::string& text)
{
    MD5 md5;
    md5.Update(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    unsigned char digest[16];
    md5.Final(digest);
    char hex[33];
    for (int i = 0; i < 16; ++i) {
        // Each call writes two digits and a zero that the next one overwrites; the last zero lands
        // in hex[32].
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    return std::string(hex, 32);
}

// ----------------------------------------------------------------------------

const char* LinuxDevice::GetName() const
{
    return fName.c_str();
}

const char* LinuxDevice::GetManufacturer() const
{
    return fManufacturer.c_str();
}

const char* LinuxDevice::GetModel() const
{
    return fModel.c_str();
}

const char* LinuxDevice::GetUniqueIdentifier(IdentifierType kind) const
{
    if (kind != kDeviceIdentifier && kind != kHardwareIdentifier) {
        // No advertising, vendor, OS, MAC or hardware serial identifier is
        // given out on this platform.
        return nullptr;
    }
    // An MD5Hex result is never empty, so empty means not yet computed. Once set, the string does
    // not change, which keeps pointers handed out earlier valid.
    if (!fIdentifier.empty()) {
        return fIdentifier.c_str();
    }

    // The source is a random UUID made once per application and kept in its
    // preferences, so that the answer stays the same from run to run.
    std::string source;
    const PreferenceReadResult stored = fPlatform.GetPreference(kCategory, kIdentifierKey);
    if (stored.HasSucceeded() && stored.GetValue().GetType() == PreferenceValue::kTypeString) {
        const PreferenceValue::SharedStringPtr text = stored.GetValue().ToString().GetValue();
        if (text.NotNull()) {
            source = *text;
        }
    }
    // A missing, non-string or empty preference leads here. If no UUID can be made, nothing is
    // cached and the next request tries again.
    if (source.empty()) {
        source = NewUUID();
        if (source.empty()) {
            return nullptr;
        }
        PreferenceCollection collection;
        collection.Add(kIdentifierKey, PreferenceValue(source.c_str()));
        const OperationResult result = fPlatform.SetPreferences(kCategory, collection);
        // A failed save is not fatal: this run keeps its identifier, but a later run that finds
        // nothing stored makes another.
        if (result.HasFailed()) {
            Vex_Printf("WARNING: the device identifier could not be saved: %s", result.GetMessage());
        }
    }
    fIdentifier = MD5Hex(source);
    return fIdentifier.c_str();
}

MPlatformDevice::EnvironmentType LinuxDevice::GetEnvironment() const
{
    return kDeviceEnvironment;
}

const char* LinuxDevice::GetPlatformName() const
{
    return "Linux";
}

const char* LinuxDevice::GetPlatform() const
{
    return "linux";
}

const char* LinuxDevice::GetPlatformVersion() const
{
    return fPlatformVersion.c_str();
}

const char* LinuxDevice::GetArchitectureInfo() const
{
    return fArchitecture.c_str();
}

PlatformInputDeviceManager* LinuxDevice::GetInputDeviceManager()
{
    return &fInputDevices;
}

void LinuxDevice::Vibrate(const char* type, const char* style)
{
    // This platform has no haptic hardware: known requests are accepted and
    // do nothing.
    if (!type || std::strcmp(type, "impact") == 0 || std::strcmp(type, "selection") == 0 ||
        std::strcmp(type, "notification") == 0) {
        ++fVibrationCount;
        return;
    }
    Vex_Printf("WARNING: invalid hapticType");
    ++fVibrationCount;
}

void LinuxDevice::VibrateDefault()
{
    Vibrate(nullptr, nullptr);
}

void LinuxDevice::BeginNotifications(EventType kind) const
{
    // Each kind owns one bit of fActiveMask, kind 3 the value 8, and the range check keeps the
    // shift inside the mask. Calls are not counted: one EndNotifications undoes any number of
    // begins.
    if (kind >= 0 && kind < kNumTypes) {
        fActiveMask |= 1u << kind;
    }
}

void LinuxDevice::EndNotifications(EventType kind) const
{
    if (kind >= 0 && kind < kNumTypes) {
        fActiveMask &= ~(1u << kind);
    }
}

bool LinuxDevice::IsNotifying(EventType kind) const
{
    return kind >= 0 && kind < kNumTypes && (fActiveMask & (1u << kind)) != 0;
}

// Tells whether events of a kind can arrive here at all, independent of what IsNotifying says was
// asked for.
bool LinuxDevice::DoesNotify(EventType kind) const
{
    switch (kind) {
    case kMultitouchEvent:
        return fCapabilities.hasTouchscreen;
    case kKeyEvent:
    case kMouseEvent:
        return fCapabilities.hasWindow;
    case kInputDeviceStatusEvent:
        return true;
    default:
        // No orientation, motion, location or heading sensor is read on this
        // platform (a controller's accelerometer reports while the game
        // listens, but the machine has none), and collisions belong to physics.
        return false;
    }
}

// This and the three setters below only store the request for the getters; the fields are mutable
// because the interface declares these calls const.
void LinuxDevice::SetAccelerometerInterval(U32 frequency) const
{
    fAccelerometerFrequency = frequency;
}

void LinuxDevice::SetGyroscopeInterval(U32 frequency) const
{
    fGyroscopeFrequency = frequency;
}

void LinuxDevice::SetLocationAccuracy(double meters) const
{
    fLocationAccuracy = meters;
}

void LinuxDevice::SetLocationThreshold(double meters) const
{
    fLocationThreshold = meters;
}

int LinuxDevice::GetOrientation() const
{
    // A recorded device orientation wins, face down included; otherwise the interface orientation
    // answers, with portrait for any value not listed.
    if (fOrientation != DeviceOrientation::kUnknown) {
        return fOrientation;
    }
    switch (fInterfaceOrientation) {
    case DeviceOrientation::kLandscapeLeft:
    case DeviceOrientation::kLandscapeRight:
    case DeviceOrientation::kPortraitUpsideDown: return fInterfaceOrientation;
    default: return DeviceOrientation::kPortrait;
    }
}

} // namespace Vex
