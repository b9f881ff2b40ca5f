// Whole frames of N coloured quads (record, Swap, Render, glFinish) on the
// headless context: all in one batch, or with the blend mode alternating so
// that every quad is a draw of its own.
// Run: build/bench/renderer/bench_renderer

#include "gl_test_context.h"
#include "test_renderer_helpers.h"

#include "Vex_Shader.h"
#include "Vex_ShaderFactory.h"
#include "Vex_GLRenderer.h"
#include "Vex_ShaderResource.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The render data holds raw pointers to the geometry and to programs from the factory. It is
// declared last, so it is destroyed before both of them.
struct Scene {
    explicit Scene(int n, bool sameState)
    {
        factory.reset(new Vex::ShaderFactory(nullptr, Vex::ProgramHeader()));
        for (int i = 0; i < n; ++i) {
            // Positions fill a grid of 60 by 60: quad 61 gets x = 1 and y = 1. From quad 3600 on
            // the cells repeat, so the 10000 case draws several layers.
            float x = float(i % 60), y = float((i / 60) % 60);
            quads.emplace_back(vextest::NewQuad(nullptr, x, y, x + 4, y + 4, U8(i * 7), U8(i * 13), 200, 255));
        }
        // Sized once here and not resized later, because Record hands the renderer the address of
        // the elements.
        data.resize(n);
        for (int i = 0; i < n; ++i) {
            data[i].fGeometry = quads[i].get();
            data[i].fProgram = factory->GetColorShader()->GetResource()->GetProgram(Vex::ShaderResource::kDefault);
            // Odd quads turn additive while even ones keep the default, so no two neighbours in
            // the list share a blend mode.
            if (!sameState && (i % 2)) {
                data[i].fBlendMode = Vex::BlendMode(Vex::RenderTypes::kAdditive, true);
            }
        }
    }

    void Record(Vex::Renderer& renderer)
    {
        renderer.BeginFrame(0.0f, 0.016f, 1.0f, 1.0f);
        renderer.SetFrameBufferObject(nullptr);
        vextest::SetOrtho(renderer, 64, 64);
        renderer.Clear(0, 0, 0, 1);
        for (auto& rd : data) {
            renderer.Insert(&rd);
        }
        renderer.EndFrame();
    }

    std::unique_ptr<Vex::ShaderFactory> factory;
    std::vector<std::unique_ptr<Vex::Geometry>> quads;
    std::vector<Vex::RenderData> data;
};

void Frames(benchmark::State& state, bool sameState)
{
    if (!vextest::GLTestContext::Get()) {
        state.SkipWithError(vextest::GLTestContext::Error().c_str());
        return;
    }
    Vex::GLRenderer renderer(nullptr);
    renderer.Initialize();
    renderer.SetStatisticsEnabled(true);
    {
        // The inner block destroys the scene before the GPU resources are released below.
        Scene scene(int(state.range(0)), sameState);
        for (auto _ : state) {
            scene.Record(renderer);
            renderer.Swap();
            renderer.Render();
            // Waits until GL has completed the frame, so that the measured time includes the
            // drawing and not just the submission of commands.
            glFinish();
        }
        state.counters["draws"] = renderer.GetFrameStatistics().fDrawCallCount;
        // One item is one quad, which makes the rates for 1000 and 10000 quads comparable.
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    renderer.ReleaseGPUResources();
}

void BM_FrameBatched(benchmark::State& state) { Frames(state, true); }
void BM_FrameAlternatingBlend(benchmark::State& state) { Frames(state, false); }

BENCHMARK(BM_FrameBatched)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAlternatingBlend)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
