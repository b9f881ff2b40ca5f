-- The same emitters as ParticleSystems: BENCH_EMITTERS systems of BENCH_N
-- particles (one second of life, emitted at N per second), additive
-- blending, the same texture, advanced by a fixed 1/60 s per frame like
-- playshell's --fixed-step.
local N = tonumber(os.getenv("BENCH_N")) or 10000
local EMITTERS = tonumber(os.getenv("BENCH_EMITTERS")) or 1
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 90
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local W, H = 800, 600
local systems = {}
local frame, t0, draws, live = 0, 0, 0, 0

function love.load()
    local image = love.graphics.newImage("particle.png")
    local columns = math.ceil(math.sqrt(EMITTERS))
    local rows = math.ceil(EMITTERS / columns)
    local spread = EMITTERS == 1 and 300 or 20
    for i = 0, EMITTERS - 1 do
        local ps = love.graphics.newParticleSystem(image, N)
        ps:setEmissionRate(N)
        ps:setParticleLifetime(1, 1)
        ps:setDirection(-math.pi / 2)
        ps:setSpread(2 * math.pi)
        ps:setSpeed(40, 120)
        ps:setLinearAcceleration(0, 30, 0, 30)
        ps:setEmissionArea("uniform", spread, spread * 2 / 3)
        ps:setSizes(0.5, 0.25)
        ps:setColors(1, 0.6, 0.2, 1, 1, 0.1, 0, 0)
        ps:setPosition((i % columns + 0.5) * W / columns, (math.floor(i / columns) + 0.5) * H / rows)
        ps:start()
        systems[#systems + 1] = ps
    end
    -- Without warm-up the clock starts here, before the first frame.
    if WARMUP == 0 then t0 = love.timer.getTime() end
end

function love.update()
    for _, ps in ipairs(systems) do
        ps:update(1 / 60)
    end
end

function love.draw()
    love.graphics.setBlendMode("add")
    local count = 0
    for _, ps in ipairs(systems) do
        love.graphics.draw(ps)
        count = count + ps:getCount()
    end
    frame = frame + 1
    if frame == WARMUP then
        t0 = love.timer.getTime()
    elseif frame > WARMUP then
        draws = draws + love.graphics.getStats().drawcalls
        live = live + count
        if frame == WARMUP + FRAMES then
            local ms = (love.timer.getTime() - t0) * 1000 / FRAMES
            print(string.format("RESULT engine=love n=%d ms=%.3f draws=%.1f live=%d", N, ms, draws / FRAMES,
                                live / FRAMES))
            io.stdout:flush()
            love.event.quit()
        end
    end
end
