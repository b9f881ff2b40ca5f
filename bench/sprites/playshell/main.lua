-- Sprite benchmark: N images moved from Lua every frame. BENCH_SCENE "sheet"
-- (default): frames of one image sheet; "image": N display.newImage copies of
-- one small PNG. BENCH_N sprites; BENCH_WARMUP frames before the measured
-- BENCH_FRAMES. BENCH_HEAP_ALLOCS is answered by the benchmark's preloaded
-- allocation counter (nil without it). BENCH_STARTUP (the start-up run, timed
-- from outside) reads no clock: reading one starts a process.
local N = tonumber(os.getenv("BENCH_N")) or 1000
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 30
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local SCENE = os.getenv("BENCH_SCENE") or "sheet"
local W, H = display.contentWidth, display.contentHeight

local STARTUP = os.getenv("BENCH_STARTUP") ~= nil

local function now()
    if STARTUP then return 0 end
    local p = io.popen("date +%s.%N")
    local t = p:read("*n")
    p:close()
    return t
end

local function heapAllocs()
    return tonumber(os.getenv("BENCH_HEAP_ALLOCS")) or 0
end

display.enableStatistics(true)
local sheet = SCENE == "sheet" and graphics.newImageSheet("sheet.png", { width = 16, height = 16, numFrames = 4 })
local sprites = {}
math.randomseed(1)
for i = 1, N do
    local s
    if sheet then
        s = display.newImage(sheet, (i - 1) % 4 + 1, math.random() * W, math.random() * H)
    else
        s = display.newImage("sheet.png", math.random() * W, math.random() * H)
    end
    sprites[i] = { obj = s, x = s.x, y = s.y, vx = math.random() * 4 - 2, vy = math.random() * 4 - 2 }
end

local frame, t0, a0, draws = 0, 0, 0, 0
-- Without warm-up the clock starts here, before the first frame.
if WARMUP == 0 then t0, a0 = now(), heapAllocs() end
local stats = {}
Runtime:addEventListener("enterFrame", function()
    for i = 1, N do
        local s = sprites[i]
        local x, y = s.x + s.vx, s.y + s.vy
        if x < 0 or x > W then s.vx = -s.vx end
        if y < 0 or y > H then s.vy = -s.vy end
        s.x, s.y = x, y
        local o = s.obj
        o.x, o.y = x, y
    end
    frame = frame + 1
    if frame == WARMUP then
        t0 = now()
        a0 = heapAllocs()
    elseif frame > WARMUP then
        display.getStatistics(stats)
        draws = draws + (stats.drawCallCount or 0)
        if frame == WARMUP + FRAMES then
            local ms = (now() - t0) * 1000 / FRAMES
            local allocs = (heapAllocs() - a0) / FRAMES
            print(string.format("RESULT engine=playshell n=%d ms=%.3f draws=%.1f allocs=%.1f", N, ms,
                draws / FRAMES, allocs))
        end
    end
end)
