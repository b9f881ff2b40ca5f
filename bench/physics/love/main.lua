-- The same scene in love.physics: BENCH_N boxes fall into a walled box,
-- 60 Hz steps with 8 velocity and 3 position iterations, every box drawn.
local N = tonumber(os.getenv("BENCH_N")) or 500
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 30
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local W, H = 800, 600
local world, boxes, walls
local frame, t0, stepTime = 0, 0, 0

local function body(x, y, w, h, kind)
    local b = love.physics.newBody(world, x, y, kind)
    local s = love.physics.newRectangleShape(w, h)
    local f = love.physics.newFixture(b, s, 1)
    f:setFriction(0.3)
    f:setRestitution(kind == "static" and 0 or 0.1)
    return { body = b, shape = s }
end

function love.load()
    love.physics.setMeter(30)
    world = love.physics.newWorld(0, 9.8 * 30, true)
    walls = { body(W / 2, H - 5, W, 10, "static"), body(5, H / 2, 10, H, "static"),
              body(W - 5, H / 2, 10, H, "static") }
    boxes = {}
    local columns = math.floor((W - 40) / 8)
    for i = 0, N - 1 do
        boxes[#boxes + 1] = body(20 + (i % columns) * 8, H - 20 - math.floor(i / columns) * 8, 6, 6, "dynamic")
    end
    -- Without warm-up the clock starts here, before the first frame.
    if WARMUP == 0 then t0 = love.timer.getTime() end
end

function love.update()
    local t = love.timer.getTime()
    world:update(1 / 60, 8, 3)
    if frame >= WARMUP then
        stepTime = stepTime + (love.timer.getTime() - t)
    end
end

function love.draw()
    love.graphics.setColor(0.4, 0.6, 0.4)
    for _, w in ipairs(walls) do
        love.graphics.polygon("fill", w.body:getWorldPoints(w.shape:getPoints()))
    end
    love.graphics.setColor(0.8, 0.5, 0.3)
    for i = 1, #boxes do
        local b = boxes[i]
        love.graphics.polygon("fill", b.body:getWorldPoints(b.shape:getPoints()))
    end
    frame = frame + 1
    if frame == WARMUP then
        t0 = love.timer.getTime()
        stepTime = 0
    elseif frame == WARMUP + FRAMES then
        local ms = (love.timer.getTime() - t0) * 1000 / FRAMES
        print(string.format("RESULT engine=love n=%d step=%.3f frame=%.3f", N, stepTime * 1000 / FRAMES, ms))
        io.stdout:flush()
        love.event.quit()
    end
end
