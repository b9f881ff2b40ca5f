/*
 * Makes input devices and their axes available to Lua and keeps the manager's list of devices. The
 * manager numbers a new device within its type and destroys its devices when it goes. A device
 * makes its userdata at the first PushTo and pushes that same one later; a property read passes
 * through Index to ValueForKey. Device and userdata can end in either order: the device's
 * destructor clears the pointer in the userdata, and Finalize clears the device's reference.
 * Creating a manager also installs the function table that connects the input events to this code.
 */
#include "Vex_PlatformInputDevice.h"

#include "Vex_DeviceEvents.h"
#include "Vex_Lua.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>

namespace Vex {

namespace {

// Equal to Lua's LUA_NOREF, which luaL_ref never returns, so it can't be mistaken for a real
// reference.
const int kNoReference = -2;

// The operations the input events and system.getInputDevices use.
void PushDevice(lua_State* L, PlatformInputDevice& device)
{
    device.PushTo(L);
}

const char* DescriptorNameOf(const PlatformInputDevice& device)
{
    // The descriptor gives null when it has no allocator; callers of this function get an empty
    // string instead.
    const char* name = device.GetDescriptor().GetDescriptorName();
    return name ? name : "";
}

void PushAxisInfo(lua_State* L, const PlatformInputAxis& axis)
{
    axis.PushInfo(L);
}

float NormalizedValueOf(const PlatformInputAxis& axis, float rawValue)
{
    return axis.GetNormalizedValue(rawValue);
}

void PushConnectedDevices(lua_State* L, PlatformInputDeviceManager& manager)
{
    // A temporary list of pointers: the devices still belong to the manager and outlive it.
    InputDeviceCollection connected(manager.GetAllocator());
    manager.GetDevices().CopyConnectedDevicesTo(connected);
    lua_createtable(L, connected.GetCount(), 0);
    for (S32 i = 0; i < connected.GetCount(); ++i) {
        connected.GetByIndex(i)->PushTo(L);
        // Stores the device that PushTo left on top and pops it. Lua arrays start at 1, hence i +
        // 1.
        lua_rawseti(L, -2, i + 1);
    }
}

// Filled by position, so the order must follow the members of InputDeviceEventSupport. It has
// static storage because its address is what gets installed.
const InputDeviceEventSupport kEventSupport = {PushDevice, DescriptorNameOf, PushAxisInfo, NormalizedValueOf,
                                               PushConnectedDevices};

void PushOptionalString(lua_State* L, const char* value)
{
    // Pushes one value either way, so callers can return 1; a script sees nil for a missing
    // string.
    if (value) {
        lua_pushstring(L, value);
    } else {
        lua_pushnil(L);
    }
}

} // namespace

const char PlatformInputDevice::kMetatableName[] = "InputDevice";

PlatformInputDevice::PlatformInputDevice(const InputDeviceDescriptor& descriptor)
    : fDescriptor(descriptor),
      fAxes(descriptor.GetAllocator()),
      fAxesView(&fAxes),
      fLuaReference(kNoReference),
      fLuaState(nullptr)
{
}

PlatformInputDevice::~PlatformInputDevice()
{
    // Finalize resets both fields when Lua drops the userdata, so a device that outlives its Lua
    // state skips this block and doesn't touch the closed state.
    if (fLuaReference != kNoReference && fLuaState) {
        lua_State* L = fLuaState;
        lua_rawgeti(L, LUA_REGISTRYINDEX, fLuaReference);
        // A script may still hold the userdata. Clearing the pointer inside it keeps later calls
        // from reaching the deleted device.
        if (void** box = static_cast<void**>(lua_touserdata(L, -1))) {
            *box = nullptr;
        }
        lua_pop(L, 1);
        // Comes after the box is cleared, since the userdata is fetched through this reference.
        // Without the release the registry would keep it until the state closes.
        luaL_unref(L, LUA_REGISTRYINDEX, fLuaReference);
    }
    // The collection holds plain pointers, so the axes are deleted here and the stale pointers
    // dropped by Clear.
    for (S32 i = fAxes.GetCount() - 1; i >= 0; --i) {
        delete fAxes.GetByIndex(i);
    }
    fAxes.Clear();
}

PlatformInputAxis* PlatformInputDevice::AddAxis()
{
    // Numbers start at 1 and follow the order of adding: with two axes present the next one is 3.
    // The number is also the axis's key in the collection.
    const InputAxisDescriptor descriptor(fDescriptor, fAxes.GetCount() + 1);
    PlatformInputAxis* axis = CreateAxis(descriptor);
    fAxes.Add(axis);
    return axis;
}

void PlatformInputDevice::RemoveAllAxes()
{
    // Once the list is empty, AddAxis starts again at number 1.
    for (S32 i = fAxes.GetCount() - 1; i >= 0; --i) {
        DestroyAxis(fAxes.GetByIndex(i));
    }
    fAxes.Clear();
}

PlatformInputAxis* PlatformInputDevice::CreateAxis(const InputAxisDescriptor& descriptor)
{
    return new PlatformInputAxis(descriptor);
}

void PlatformInputDevice::PushTo(lua_State* L)
{
    if (!L) {
        return;
    }
    // Runs once per userdata. Later pushes reuse the reference, so a script gets the identical
    // object each time and can compare devices or use them as table keys.
    if (fLuaReference == kNoReference) {
        static const luaL_Reg kFunctions[] = {
            {"__index", Index}, {"__newindex", NewIndex}, {"__gc", Finalize}, {nullptr, nullptr}};
        Lua::InitializeMetatable(L, kMetatableName, kFunctions);
        Lua::PushUserdata(L, this, kMetatableName);
        // luaL_ref pops the userdata, which is why it is fetched again below. The registry
        // reference keeps it from being collected even when no script holds it.
        fLuaReference = luaL_ref(L, LUA_REGISTRYINDEX);
        // L may be a coroutine that is collected before the device is destroyed, so the main
        // thread is kept for the destructor's use.
        lua_State* main = Lua::GetMainThread(L);
        fLuaState = main ? main : L;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, fLuaReference);
}

int PlatformInputDevice::ValueForKey(lua_State* L, const char* key) const
{
    // The position of a key is its case number in the switch below: "driver" is at position 6 and
    // handled by case 6. Reordering or inserting a key means renumbering the cases.
    static const char* const kKeys[] = {"descriptor", "type",       "productName", "displayName",
                                        "permanentId", "playerNumber", "driver",   "canVibrate",
                                        "vibrate",    "getAxes",    "connectionState", "isConnected"};
    int index = -1;
    for (int i = 0; i < (int)(sizeof kKeys / sizeof kKeys[0]); ++i) {
        if (std::strcmp(key, kKeys[i]) == 0) {
            index = i;
            break;
        }
    }
    switch (index) {
    case 0:
        PushOptionalString(L, fDescriptor.GetDescriptorName());
        return 1;
    case 1:
        // GetDeviceType returns a temporary copy, but the name it points to belongs to the type's
        // creator and is still valid here.
        lua_pushstring(L, fDescriptor.GetDeviceType().GetInvariantName());
        return 1;
    case 2:
        PushOptionalString(L, GetProductName());
        return 1;
    case 3:
        PushOptionalString(L, GetDisplayName());
        return 1;
    case 4:
        PushOptionalString(L, GetPermanentStringId());
        return 1;
    case 5:
        if (HasPlayerNumber()) {
            lua_pushinteger(L, GetPlayerNumber());
        } else {
            lua_pushnil(L);
        }
        return 1;
    case 6:
        PushOptionalString(L, GetDriverName());
        return 1;
    case 7:
        lua_pushboolean(L, CanVibrate());
        return 1;
    case 8:
        // Pushes the function without calling it; a script calls it as device:vibrate(), which
        // passes the device as argument 1.
        lua_pushcfunction(L, VibrateMethod);
        return 1;
    case 9:
        lua_pushcfunction(L, GetAxesMethod);
        return 1;
    case 10:
        lua_pushstring(L, GetConnectionState().GetStringId());
        return 1;
    case 11:
        lua_pushboolean(L, GetConnectionState().IsConnected());
        return 1;
    default:
        // An unknown key leaves index at -1 and returns no results, which Lua reads as nil.
        return 0;
    }
}

PlatformInputDevice* PlatformInputDevice::CheckDevice(lua_State* L, int index)
{
    return static_cast<PlatformInputDevice*>(Lua::CheckUserdata(L, index, kMetatableName));
}

int PlatformInputDevice::Index(lua_State* L)
{
    PlatformInputDevice* device = CheckDevice(L, 1);
    // luaL_checkstring raises a Lua error for a key that is neither string nor number, so key is
    // not null below.
    const char* key = luaL_checkstring(L, 2);
    if (!device || !*key) {
        return 0;
    }
    return device->ValueForKey(L, key);
}

int PlatformInputDevice::NewIndex(lua_State* L)
{
    PlatformInputDevice* device = CheckDevice(L, 1);
    const char* key = luaL_checkstring(L, 2);
    if (device && *key) {
        // The 3 is the stack position of the assigned value, after the userdata and the key.
        device->SetValueForKey(L, key, 3);
    }
    return 0;
}

int PlatformInputDevice::Finalize(lua_State* L)
{
    if (PlatformInputDevice* device = static_cast<PlatformInputDevice*>(Lua::ToUserdata(L, 1))) {
        // Back to the state before the first push: the destructor then has nothing to release, and
        // another PushTo would make a new userdata.
        device->fLuaReference = kNoReference;
        device->fLuaState = nullptr;
    }
    return 0;
}

int PlatformInputDevice::VibrateMethod(lua_State* L)
{
    if (PlatformInputDevice* device = CheckDevice(L, 1)) {
        device->Vibrate();
    }
    return 0;
}

int PlatformInputDevice::GetAxesMethod(lua_State* L)
{
    PlatformInputDevice* device = CheckDevice(L, 1);
    // A userdata whose device is gone counts as having no axes, so the script gets an empty table
    // and the loop never uses the null pointer.
    const S32 count = device ? device->fAxes.GetCount() : 0;
    lua_createtable(L, count, 0);
    for (S32 i = 0; i < count; ++i) {
        device->fAxes.GetByIndex(i)->PushInfo(L);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

void PlatformInputDevice::InstallEventSupport()
{
    InputDeviceEventSupport::Install(&kEventSupport);
}

S64 InputDeviceKeyOf(const PlatformInputDevice& device)
{
    // Type id and number together tell devices apart: the second gamepad has the key 8589934600,
    // the second keyboard 8589934593.
    return device.GetDescriptor().GetPackedId();
}

// ----------------------------------------------------------------------------

bool InputDeviceCollection::CopyConnectedDevicesTo(InputDeviceCollection& target) const
{
    bool added = false;
    for (S32 i = 0; i < GetCount(); ++i) {
        PlatformInputDevice* device = GetByIndex(i);
        // Add is tried for connected devices alone, and one that it turns down doesn't count
        // towards the result. The target is not emptied first.
        if (device->GetConnectionState().IsConnected() && target.Add(device)) {
            added = true;
        }
    }
    return added;
}

// ----------------------------------------------------------------------------

PlatformInputDeviceManager::PlatformInputDeviceManager(Vex_Allocator* allocator)
    : fDevices(allocator), fDevicesView(&fDevices)
{
    PlatformInputDevice::InstallEventSupport();
}

PlatformInputDeviceManager::~PlatformInputDeviceManager()
{
    for (S32 i = fDevices.GetCount() - 1; i >= 0; --i) {
        // The devices go before the list is cleared, as the list is the way to reach them.
        DestroyDevice(fDevices.GetByIndex(i));
    }
    fDevices.Clear();
}

PlatformInputDevice* PlatformInputDeviceManager::AddNewDevice(const InputDeviceType& type)
{
    int count = 0;
    for (S32 i = 0; i < fDevices.GetCount(); ++i) {
        // Counts devices of this type whether connected or not. With a keyboard and two gamepads
        // listed, a new gamepad gets number 3 and a new mouse number 1.
        if (fDevices.GetByIndex(i)->GetDescriptor().GetDeviceType() == type) {
            ++count;
        }
    }
    const InputDeviceDescriptor descriptor(fDevices.GetAllocator(), type, count + 1);
    PlatformInputDevice* device = CreateDevice(descriptor);
    fDevices.Add(device);
    return device;
}

PlatformInputDevice* PlatformInputDeviceManager::CreateDevice(const InputDeviceDescriptor& descriptor)
{
    return new PlatformInputDevice(descriptor);
}

} // namespace Vex
