-- Sprite benchmark: N images of one image sheet moved from Lua every frame.
-- BENCH_N sprites; BENCH_WARMUP frames before the measured BENCH_FRAMES.
local N = tonumber(os.getenv("BENCH_N")) or 1000
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 30
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local W, H = display.contentWidth, display.contentHeight

local function now()
    local p = io.popen("date +%s.%N")
    local t = p:read("*n")
    p:close()
    return t
end

display.enableStatistics(true)
local sheet = graphics.newImageSheet("sheet.png", { width = 16, height = 16, numFrames = 4 })
local sprites = {}
math.randomseed(1)
for i = 1, N do
    local s = display.newImage(sheet, (i - 1) % 4 + 1, math.random() * W, math.random() * H)
    sprites[i] = { obj = s, x = s.x, y = s.y, vx = math.random() * 4 - 2, vy = math.random() * 4 - 2 }
end

local frame, t0, draws = 0, 0, 0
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
    elseif frame > WARMUP then
        display.getStatistics(stats)
        draws = draws + (stats.drawCallCount or 0)
        if frame == WARMUP + FRAMES then
            local ms = (now() - t0) * 1000 / FRAMES
            print(string.format("RESULT engine=playshell n=%d ms=%.3f draws=%.1f", N, ms, draws / FRAMES))
        end
    end
end)
