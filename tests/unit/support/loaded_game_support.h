// A game loaded in this process over the Linux platform layer, headless: its
// main.lua is written by the test into a fresh folder below the build tree,
// loaded and started (the first frame runs it). Games log into the global
// "log", which Log() reads and empties.
#pragma once

#include "Vex_LinuxPlatform.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDelegate.h"

#include <string>

namespace GameTestSupport {

class LoadedGame {
public:
    LoadedGame() = default;
    ~LoadedGame();

    LoadedGame(const LoadedGame&) = delete;
    LoadedGame& operator=(const LoadedGame&) = delete;

    // Writes mainSource as main.lua into build/tests/<folder>/<current test's
    // name>, loads and starts it; false (with a gtest failure) when it does
    // not load. parameters: the launch flags and the rest.
    bool Load(const char* folder, const char* mainSource,
              const Vex::Runtime::LoadParameters& parameters = Vex::Runtime::LoadParameters());

    // The text logged since the last call.
    std::string Log();
    // What chunk returns, as a string; "error: ..." when it fails.
    std::string Eval(const char* chunk);

    Vex::LinuxPlatform& Platform() { return *fPlatform; }
    Vex::Runtime& Runtime() { return *fRuntime; }
    const std::string& Dir() const { return fDir; }

private:
    std::string fDir;
    Vex::MRuntimeDelegate fDelegate;
    Vex::LinuxPlatform* fPlatform = nullptr;
    Vex::Runtime* fRuntime = nullptr;
};

} // namespace GameTestSupport
