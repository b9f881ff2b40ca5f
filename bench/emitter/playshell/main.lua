-- Emitter benchmark: BENCH_EMITTERS emitters of BENCH_N particles each (one
-- second of life, emitted at N per second), additive blending, one 16 x 16
-- soft texture. BENCH_WARMUP frames before the measured BENCH_FRAMES; live
-- particles are counted from the triangles drawn (two per particle).
local N = tonumber(os.getenv("BENCH_N")) or 10000
local EMITTERS = tonumber(os.getenv("BENCH_EMITTERS")) or 1
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 90
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local W, H = display.contentWidth, display.contentHeight

local function now()
    local p = io.popen("date +%s.%N")
    local t = p:read("*n")
    p:close()
    return t
end

display.enableStatistics(true)
local columns = math.ceil(math.sqrt(EMITTERS))
local rows = math.ceil(EMITTERS / columns)
local spread = EMITTERS == 1 and 300 or 20
for i = 0, EMITTERS - 1 do
    local e = display.newEmitter({
        textureFileName = "particle.png", maxParticles = N, particleLifespan = 1, duration = -1,
        angle = -90, angleVariance = 180, speed = 80, speedVariance = 40, gravityy = 30,
        sourcePositionVariancex = spread, sourcePositionVariancey = spread * 2 / 3,
        startParticleSize = 8, finishParticleSize = 4,
        startColorRed = 1, startColorGreen = 0.6, startColorBlue = 0.2, startColorAlpha = 1,
        finishColorRed = 1, finishColorGreen = 0.1, finishColorBlue = 0, finishColorAlpha = 0,
        blendFuncSource = 770, blendFuncDestination = 1,
    })
    e.x = (i % columns + 0.5) * W / columns
    e.y = (math.floor(i / columns) + 0.5) * H / rows
end

local frame, t0, draws, live = 0, 0, 0, 0
-- Without warm-up the clock starts here, before the first frame.
if WARMUP == 0 then t0 = now() end
local stats = {}
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == WARMUP then
        t0 = now()
    elseif frame > WARMUP then
        -- The statistics of the frame drawn last.
        display.getStatistics(stats)
        draws = draws + (stats.drawCallCount or 0)
        live = live + (stats.triangleCount or 0) / 2
        if frame == WARMUP + FRAMES then
            local ms = (now() - t0) * 1000 / FRAMES
            print(string.format("RESULT engine=playshell n=%d ms=%.3f draws=%.1f live=%d", N, ms, draws / FRAMES,
                                live / FRAMES))
        end
    end
end)
