/*
 * Runs a test's game inside the test process. Load() lays out the folder, builds a platform and a
 * runtime over it and starts the run loop; Log() and Eval() then work on that runtime's Lua state,
 * so Load() has to come first.
 */
#include "loaded_game_support.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lauxlib.h"
#include "lua.h"

namespace GameTestSupport {

LoadedGame::~LoadedGame()
{
    // The runtime was built over the platform, so it goes first; both are null if Load() never
    // ran.
    delete fRuntime;
    delete fPlatform;
}

bool LoadedGame::Load(const char* folder, const char* mainSource, const Vex::Runtime::LoadParameters& parameters)
{
    const std::string parent = std::string(PLAYSHELL_BINARY_DIR) + "/tests/" + folder;
    fDir = parent + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an earlier run of the same test left, including its data folder.
    Vex_DeleteDirectory(fDir.c_str());
    Vex_MakeDirectory(parent.c_str());
    Vex_MakeDirectory(fDir.c_str());
    Vex_WriteFile((fDir + "/main.lua").c_str(), mainSource, std::strlen(mainSource));
    fPlatform = new Vex::LinuxPlatform(nullptr, fDir, fDir + "/data");
    fRuntime = new Vex::Runtime(*fPlatform);
    fRuntime->SetDelegate(&fDelegate);
    fRuntime->SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
    const int status = fRuntime->LoadApplication(parameters);
    EXPECT_EQ(0, status) << "the game in " << fDir << " does not load";
    if (status != 0) {
        return false;
    }
    fRuntime->BeginRunLoop();
    return true;
}

std::string LoadedGame::Log()
{
    lua_State* L = fRuntime->L();
    lua_getglobal(L, "log");
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    lua_pushliteral(L, "");
    lua_setglobal(L, "log");
    return text;
}

std::string LoadedGame::Eval(const char* chunk)
{
    lua_State* L = fRuntime->L();
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_dostring(L, chunk) != 0) {
        result = std::string("error: ") + lua_tostring(L, -1);
    } else {
        // Only the chunk's first result counts. A number is converted to text, while a chunk that
        // returns nothing gives "(not a string)".
        result = lua_isstring(L, top + 1) ? lua_tostring(L, top + 1) : "(not a string)";
    }
    lua_settop(L, top);
    return result;
}

} // namespace GameTestSupport
