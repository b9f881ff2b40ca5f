-- system.getInfo("textureMemoryUsed") follows the textures the game makes and
-- releases: a canvas texture, a snapshot, an image file, each counted at
-- width x height x 4 bytes and taken off again when it goes.
local function used()
    return system.getInfo("textureMemoryUsed")
end
local base = used()
local function report(what)
    print(string.format("T: %s: %d", what, used() - base))
end

local canvas = graphics.newTexture({ type = "canvas", width = 64, height = 32 })
report("canvas 64x32")

local snapshot = display.newSnapshot(40, 20)
report("and a snapshot 40x20")

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 2 then
        display.save(snapshot, { filename = "shot.png", baseDir = system.TemporaryDirectory, captureOffscreenArea = true })
        canvas:releaseSelf()
        canvas = nil
        snapshot:removeSelf()
        snapshot = nil
        collectgarbage("collect")
    elseif frame == 4 then
        report("after releasing both")
        IMAGE = display.newImage("shot.png", system.TemporaryDirectory)
        print("T: image " .. IMAGE.width .. "x" .. IMAGE.height)
        report("an image")
    elseif frame == 6 then
        IMAGE:removeSelf()
        IMAGE = nil
        collectgarbage("collect")
    elseif frame == 8 then
        report("after removing the image")
    end
end)
