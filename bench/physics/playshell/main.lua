-- Physics benchmark: BENCH_N boxes fall into a walled box; 60 Hz steps with
-- 8 velocity and 3 position iterations. Reports milliseconds per world step
-- (the engine's own update timings: the world's step and write-back) and per
-- frame (wall clock) over BENCH_FRAMES frames after BENCH_WARMUP.
local physics = require "physics"
local N = tonumber(os.getenv("BENCH_N")) or 500
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 30
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local W, H = display.contentWidth, display.contentHeight

local function now()
    local p = io.popen("date +%s.%N")
    local t = p:read("*n")
    p:close()
    return t
end

physics.start()
physics.setVelocityIterations(8)
physics.setPositionIterations(3)
local function wall(x, y, w, h)
    local r = display.newRect(x, y, w, h)
    r:setFillColor(0.4, 0.6, 0.4)
    physics.addBody(r, "static")
end
wall(W / 2, H - 5, W, 10)
wall(5, H / 2, 10, H)
wall(W - 5, H / 2, 10, H)

local columns = math.floor((W - 40) / 8)
for i = 0, N - 1 do
    local box = display.newRect(20 + (i % columns) * 8, H - 20 - math.floor(i / columns) * 8, 6, 6)
    box:setFillColor(0.8, 0.5, 0.3)
    physics.addBody(box, { density = 1, friction = 0.3, bounce = 0.1 })
end

local frame, t0, stepUs = 0, 0, 0
-- Without warm-up the clock starts here, before the first frame.
if WARMUP == 0 then t0 = now() end
local timings = {}
local function stepMicroseconds()
    local n = display.getTimings(timings, "update")
    local before, after
    for i = 1, n, 2 do
        if timings[i] == "Queue updatables" then before = timings[i + 1] end
        if timings[i] == "Prepare for frame event" then after = timings[i + 1] end
    end
    return (before and after) and (after - before) or 0
end

Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == WARMUP then
        t0 = now()
    elseif frame > WARMUP then
        stepUs = stepUs + stepMicroseconds()
        if frame == WARMUP + FRAMES then
            local ms = (now() - t0) * 1000 / FRAMES
            print(string.format("RESULT engine=playshell n=%d step=%.3f frame=%.3f", N, stepUs / 1000 / FRAMES, ms))
            os.exit(0)
        end
    end
end)
