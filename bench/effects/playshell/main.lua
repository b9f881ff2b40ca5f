-- Effects benchmark: a full-window image under a graph effect (BENCH_EFFECT:
-- "blurGaussian" or "bloom"), nudged every frame so that every frame redraws.
-- BENCH_WARMUP frames before the measured BENCH_FRAMES.
local EFFECT = os.getenv("BENCH_EFFECT") or "blurGaussian"
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 30
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local BLUR = 16

local function now()
    local p = io.popen("date +%s.%N")
    local t = p:read("*n")
    p:close()
    return t
end

display.enableStatistics(true)
local image = display.newImageRect("image.png", 800, 600)
image.x, image.y = 400, 300
image.fill.effect = "filter." .. EFFECT
local blur = EFFECT == "bloom" and image.fill.effect.blur or image.fill.effect
blur.horizontal.blurSize = BLUR
blur.vertical.blurSize = BLUR

local frame, t0, draws = 0, 0, 0
-- Without warm-up the clock starts here, before the first frame.
if WARMUP == 0 then t0 = now() end
local stats = {}
Runtime:addEventListener("enterFrame", function()
    image.x = 400 + frame % 2
    frame = frame + 1
    if frame == WARMUP then
        t0 = now()
    elseif frame > WARMUP then
        display.getStatistics(stats)
        draws = draws + (stats.drawCallCount or 0)
        if frame == WARMUP + FRAMES then
            local ms = (now() - t0) * 1000 / FRAMES
            print(string.format("RESULT engine=playshell effect=%s ms=%.3f draws=%.1f", EFFECT, ms, draws / FRAMES))
        end
    end
end)
