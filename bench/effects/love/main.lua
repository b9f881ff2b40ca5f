-- The same effects with shaders and canvases: a two-pass Gaussian blur (the
-- incremental weights and sample count of playshell's kernels) and a bloom
-- (levels, the blur, then the blurred picture added to the image).
local EFFECT = os.getenv("BENCH_EFFECT") or "blurGaussian"
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 30
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local BLUR = 16
local W, H = 800, 600
local image, levels, blur, add, canvases
local frame, t0, draws = 0, 0, 0

local BLUR_SHADER = [[
extern vec2 direction;
extern float n;
extern float sigma;
vec4 effect(vec4 color, Image tex, vec2 tc, vec2 sc)
{
    vec3 g;
    g.x = 1.0 / (sqrt(2.0 * 3.14159265359) * sigma);
    g.y = exp(-0.5 / (sigma * sigma));
    g.z = g.y * g.y;
    vec4 sum = Texel(tex, tc) * g.x;
    float total = g.x;
    g.xy *= g.yz;
    for (int i = 1; i <= 64; ++i) {
        float k = float(i);
        if (k > n) break;
        sum += Texel(tex, tc - k * direction) * g.x;
        sum += Texel(tex, tc + k * direction) * g.x;
        total += 2.0 * g.x;
        g.xy *= g.yz;
    }
    return sum / total * color;
}
]]

local LEVELS_SHADER = [[
vec4 effect(vec4 color, Image tex, vec2 tc, vec2 sc)
{
    vec4 c = Texel(tex, tc);
    vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    rgb = clamp((rgb - 144.0 / 255.0) / (215.0 / 255.0 - 144.0 / 255.0), 0.0, 1.0);
    rgb = pow(rgb, vec3(1.0 / 1.06));
    return vec4(rgb * c.a, c.a) * color;
}
]]

local ADD_SHADER = [[
extern Image base;
vec4 effect(vec4 color, Image tex, vec2 tc, vec2 sc)
{
    vec4 b = Texel(base, tc);
    return (b + Texel(tex, tc)) * color;
}
]]

function love.load()
    image = love.graphics.newImage("image.png")
    image:setFilter("linear", "linear")
    blur = love.graphics.newShader(BLUR_SHADER)
    blur:send("n", math.floor(BLUR) / 2)
    blur:send("sigma", 128)
    levels = love.graphics.newShader(LEVELS_SHADER)
    add = love.graphics.newShader(ADD_SHADER)
    canvases = { love.graphics.newCanvas(W, H), love.graphics.newCanvas(W, H), love.graphics.newCanvas(W, H),
                 love.graphics.newCanvas(W, H) }
    -- Without warm-up the clock starts here, before the first frame.
    if WARMUP == 0 then t0 = love.timer.getTime() end
end

local function pass(target, shader, source, sx, sy)
    love.graphics.setCanvas(target)
    love.graphics.clear(0, 0, 0, 0)
    love.graphics.setShader(shader)
    love.graphics.draw(source, 0, 0, 0, sx or 1, sy or 1)
end

function love.draw()
    local sx, sy = W / image:getWidth(), H / image:getHeight()
    local x = frame % 2
    love.graphics.setBlendMode("alpha", "premultiplied")
    if EFFECT == "bloom" then
        pass(canvases[4], nil, image, sx, sy)
        pass(canvases[1], levels, canvases[4])
        blur:send("direction", { 1 / W, 0 })
        pass(canvases[2], blur, canvases[1])
        blur:send("direction", { 0, 1 / H })
        pass(canvases[3], blur, canvases[2])
        love.graphics.setCanvas()
        add:send("base", canvases[4])
        love.graphics.setShader(add)
        love.graphics.draw(canvases[3], x, 0)
    else
        pass(canvases[4], nil, image, sx, sy)
        blur:send("direction", { 1 / W, 0 })
        pass(canvases[1], blur, canvases[4])
        blur:send("direction", { 0, 1 / H })
        pass(canvases[2], blur, canvases[1])
        love.graphics.setCanvas()
        love.graphics.setShader()
        love.graphics.draw(canvases[2], x, 0)
    end
    love.graphics.setShader()
    frame = frame + 1
    if frame == WARMUP then
        t0 = love.timer.getTime()
    elseif frame > WARMUP then
        draws = draws + love.graphics.getStats().drawcalls
        if frame == WARMUP + FRAMES then
            local ms = (love.timer.getTime() - t0) * 1000 / FRAMES
            print(string.format("RESULT engine=love effect=%s ms=%.3f draws=%.1f", EFFECT, ms, draws / FRAMES))
            io.stdout:flush()
            love.event.quit()
        end
    end
end
