-- The same sprite scenes: N quads of one image sheet ("sheet") or N draws of
-- one small image ("image"), drawn and moved every frame.
local N = tonumber(os.getenv("BENCH_N")) or 1000
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 30
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local SCENE = os.getenv("BENCH_SCENE") or "sheet"
local W, H = 800, 600
local image, quads, sprites
local frame, t0, a0, draws = 0, 0, 0, 0

local function heapAllocs()
    return tonumber(os.getenv("BENCH_HEAP_ALLOCS")) or 0
end

function love.load()
    image = love.graphics.newImage("sheet.png")
    quads = {}
    for f = 0, 3 do
        quads[f + 1] = love.graphics.newQuad(f * 16, 0, 16, 16, image:getDimensions())
    end
    sprites = {}
    math.randomseed(1)
    for i = 1, N do
        sprites[i] = { q = quads[(i - 1) % 4 + 1], x = math.random() * W, y = math.random() * H,
                       vx = math.random() * 4 - 2, vy = math.random() * 4 - 2 }
    end
    -- Without warm-up the clock starts here, before the first frame.
    if WARMUP == 0 then t0, a0 = love.timer.getTime(), heapAllocs() end
end

function love.update(dt)
    for i = 1, N do
        local s = sprites[i]
        local x, y = s.x + s.vx, s.y + s.vy
        if x < 0 or x > W then s.vx = -s.vx end
        if y < 0 or y > H then s.vy = -s.vy end
        s.x, s.y = x, y
    end
end

function love.draw()
    if SCENE == "sheet" then
        for i = 1, N do
            local s = sprites[i]
            love.graphics.draw(image, s.q, s.x, s.y, 0, 1, 1, 8, 8)
        end
    else
        for i = 1, N do
            local s = sprites[i]
            love.graphics.draw(image, s.x, s.y, 0, 1, 1, 32, 8)
        end
    end
    frame = frame + 1
    if frame == WARMUP then
        t0 = love.timer.getTime()
        a0 = heapAllocs()
    elseif frame > WARMUP then
        draws = draws + love.graphics.getStats().drawcalls
        if frame == WARMUP + FRAMES then
            local ms = (love.timer.getTime() - t0) * 1000 / FRAMES
            local allocs = (heapAllocs() - a0) / FRAMES
            print(string.format("RESULT engine=love n=%d ms=%.3f draws=%.1f allocs=%.1f", N, ms, draws / FRAMES,
                allocs))
            io.stdout:flush()
            love.event.quit()
        end
    end
end
