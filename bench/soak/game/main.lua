-- Soak: every frame creates and removes display objects, textures, image
-- sheets, text, masks and listeners; every SOAK_EVERY frames prints the
-- process's resident memory and Lua's memory.
local every = tonumber(os.getenv("SOAK_EVERY")) or 10000

local function residentKB()
    local f = io.open("/proc/self/statm", "r")
    if not f then return -1 end
    local _, resident = f:read("*n", "*n")
    f:close()
    return resident * 4
end

local function noop() return true end

-- SOAK_PARTS (comma-separated: shapes,text,images,masks,canvas,listeners)
-- limits the churn to some kinds, to find what a growth comes from.
local parts = {}
for name in (os.getenv("SOAK_PARTS") or "shapes,text,images,masks,canvas,listeners"):gmatch("[^,]+") do
    parts[name] = true
end

local frame = 0
local keep = {}   -- a few objects live for a while, so removal order varies

Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    local group = display.newGroup()
    if parts.shapes then
        local rect = display.newRect(group, 10, 10, 20, 20)
        rect:setFillColor(math.random(), 0.5, 0.5)
        rect:addEventListener("touch", noop)
        local circle = display.newCircle(group, 40, 40, 5 + frame % 20)
        circle.strokeWidth = 2
        display.newLine(group, 0, 0, 30, frame % 50, 60, 10)
    end
    if parts.text then
        display.newText(group, "frame " .. frame, 100, 100, native.systemFont, 12 + frame % 8)
    end
    local image
    if parts.images or parts.masks then
        image = display.newImage(group, "photo.png", 50, 50)
    end
    if parts.images then
        local sheet = graphics.newImageSheet("sheet.png", { width = 32, height = 32, numFrames = 4 })
        display.newImage(group, sheet, 1 + frame % 4)
        local sprite = display.newSprite(group, sheet, { name = "run", start = 1, count = 4, time = 200 })
        sprite:play()
    end
    if parts.masks then
        image:setMask(graphics.newMask("mask.png"))
    end
    if parts.canvas then
        local canvas = graphics.newTexture({ type = "canvas", width = 16, height = 16 })
        local painted = display.newRect(group, 0, 0, 16, 16)
        painted.fill = { type = "image", filename = canvas.filename, baseDir = canvas.baseDir }
        canvas:releaseSelf()
    end
    if parts.listeners then
        local listener = function() end
        Runtime:addEventListener("soakEvent", listener)
        Runtime:dispatchEvent({ name = "soakEvent" })
        Runtime:removeEventListener("soakEvent", listener)
    end

    keep[#keep + 1] = group
    if #keep > 8 then
        local old = table.remove(keep, 1 + frame % #keep)
        old:removeSelf()
    end
    if parts.masks and frame % 2 == 0 then image:setMask(nil) end

    if frame % every == 0 then
        collectgarbage("collect")
        print(string.format("soak: frame %d resident %d KB lua %d KB", frame, residentKB(), collectgarbage("count")))
    end
end)
