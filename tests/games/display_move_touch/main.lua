-- Touches on objects that moved in the frames before (an image of a sheet,
-- a plain rectangle, a rectangle in a moved group): the hit test finds each
-- where it was last drawn, not where it was first drawn.
local sheet = graphics.newImageSheet("sheet.png", { width = 8, height = 8, numFrames = 2 })
local image = display.newImage(sheet, 1, 20, 20)
local rect = display.newRect(20, 60, 8, 8)
local group = display.newGroup()
local inner = display.newRect(0, 0, 8, 8)
group:insert(inner)
group.x, group.y = 20, 100

local function listen(name, object)
    object:addEventListener("touch", function(event)
        print(string.format("T: %s touched at %d,%d %s", name, event.x, event.y, event.phase))
        return true
    end)
end
listen("image", image)
listen("rect", rect)
listen("inner", inner)

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame <= 3 then
        image.x = image.x + 20
        rect.x = rect.x + 20
        group.x = group.x + 20
    end
end)
Runtime:addEventListener("touch", function(event)
    print(string.format("T: nothing at %d,%d %s", event.x, event.y, event.phase))
end)
