// Text benchmark: what the platform layer spends on text objects, measured
// on the text bitmaps (layout, shaping, rasterising into the mask), without
// GL. "Build" makes 1,000 texts and their pixels, as creating 1,000 text
// objects does; "Rerender" makes one text whose content changed, as a text
// updated every frame does. Each for plain Latin and for mixed scripts.
#include "Vex_LinuxFont.h"
#include "Vex_LinuxTextBitmap.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kLatin = {
    "Score: 12345", "The quick brown fox jumps over the lazy dog", "Level 3 - Castle", "Press start",
    "Lives remaining", "High score table", "Options and settings", "Game over, try again",
};

const std::vector<std::string> kMixed = {
    "Score: 12345",
    "日本語のテキスト",
    "مرحبا بالعالم",
    "Hello עולם world",
    "नमस्ते दुनिया",
    "ภาษาไทย",
    "Привет, мир",
    "Emoji 😀 and 中文 mixed",
};

std::unique_ptr<Vex::LinuxFont> Font()
{
    return std::unique_ptr<Vex::LinuxFont>(Vex::LinuxFont::NewStandard(Vex::LinuxFont::kSystemFont, 24.f));
}

void Build(benchmark::State& state, const std::vector<std::string>& texts)
{
    std::unique_ptr<Vex::LinuxFont> font = Font();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const std::string& text = texts[(size_t)i % texts.size()];
            // Every fourth text is a wrapped box, as labels and paragraphs are.
            const float width = (i % 4 == 0) ? 120.f : 0.f;
            Vex::LinuxTextBitmap bitmap(text.c_str(), *font, "left", width, 0.f, 4096);
            benchmark::DoNotOptimize(bitmap.Bits(nullptr));
        }
    }
}

void Rerender(benchmark::State& state, const std::vector<std::string>& texts)
{
    std::unique_ptr<Vex::LinuxFont> font = Font();
    long frame = 0;
    for (auto _ : state) {
        const std::string text = texts[(size_t)frame % texts.size()] + " " + std::to_string(frame);
        ++frame;
        Vex::LinuxTextBitmap bitmap(text.c_str(), *font, "left", 0.f, 0.f, 4096);
        benchmark::DoNotOptimize(bitmap.Bits(nullptr));
    }
}

void BM_Build1000Latin(benchmark::State& state) { Build(state, kLatin); }
void BM_Build1000Mixed(benchmark::State& state) { Build(state, kMixed); }
void BM_RerenderOneLatin(benchmark::State& state) { Rerender(state, kLatin); }
void BM_RerenderOneMixed(benchmark::State& state) { Rerender(state, kMixed); }

BENCHMARK(BM_Build1000Latin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build1000Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RerenderOneLatin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RerenderOneMixed)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
