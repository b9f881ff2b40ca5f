-- The same tank in love.physics: BENCH_N circle bodies (radius 3 pixels, 6
-- apart) and a floating box, 60 Hz steps with 8 velocity and 3 position
-- iterations, every circle drawn.
local N = tonumber(os.getenv("BENCH_N")) or 1000
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 30
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local W, H = 800, 600
local world, circles, walls, box
local frame, t0, stepTime = 0, 0, 0

local function rect(x, y, w, h, kind, density)
    local b = love.physics.newBody(world, x, y, kind)
    local s = love.physics.newRectangleShape(w, h)
    local f = love.physics.newFixture(b, s, density)
    f:setFriction(0.3)
    return { body = b, shape = s }
end

function love.load()
    love.physics.setMeter(30)
    world = love.physics.newWorld(0, 9.8 * 30, true)
    walls = { rect(W / 2, H - 5, W, 10, "static", 1), rect(5, H / 2, 10, H, "static", 1),
              rect(W - 5, H / 2, 10, H, "static", 1) }
    circles = {}
    local columns = math.floor((W - 40) / 6)
    for i = 0, N - 1 do
        local b = love.physics.newBody(world, 20 + (i % columns) * 6, H - 20 - math.floor(i / columns) * 6, "dynamic")
        love.physics.newFixture(b, love.physics.newCircleShape(3), 1)
        circles[#circles + 1] = b
    end
    box = rect(W / 2, 40, 60, 40, "dynamic", 0.25)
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
    love.graphics.setColor(0.2, 0.4, 1)
    for i = 1, #circles do
        love.graphics.circle("fill", circles[i]:getX(), circles[i]:getY(), 3)
    end
    love.graphics.setColor(0.8, 0.5, 0.3)
    love.graphics.polygon("fill", box.body:getWorldPoints(box.shape:getPoints()))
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
