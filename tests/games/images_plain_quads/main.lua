-- Plain images (frames of a sheet and whole files) that moved for a few
-- frames, and so are drawn without vertices of their own, then change: tint,
-- alpha, effect, blend mode, new fill, mask, corner offset, stroke, hiding,
-- removal; path size, texture turn (also before the first frame), corner
-- offset set and cleared, vertex colours, stroke recoloured or removed later.
-- The screenshot shows each change; touches hit-test the moved images;
-- bounds follow the moves.
display.setDefault("background", 0, 0, 0)
local sheet = graphics.newImageSheet("frames.png", { width = 24, height = 24, numFrames = 4 })

local objects = {}
local function at(col, row, frame)
    local o
    if frame then
        o = display.newImage(sheet, frame)
    else
        o = display.newImageRect("frames.png", 96, 24)
    end
    o.x, o.y = 40 + 70 * col, 40 + 50 * row
    objects[#objects + 1] = o
    return o
end

local plain = at(0, 0, 1)
local tinted = at(1, 0, 1)
local faded = at(2, 0, 1)
local inverted = at(3, 0, 1)
local added = at(0, 1, 1)
local under = at(0, 1, 3)
under:toBack()
local refilled = at(1, 1, 1)
local masked = at(2, 1, 1)
local offset = at(3, 1, 1)
local stroked = at(0, 2, 2)
local hidden = at(1, 2, 2)
local shown = at(2, 2, 2)
shown.isVisible = false
local removed = at(3, 2, 2)
local file = at(1, 3)
local fileTinted = at(1, 4)
local resized = at(1, 5)
local turned = at(1, 6)
local reoffset = at(0, 7, 1)
local vertexColored = at(1, 7, 4)
local restroked = at(2, 7, 2)
local unstroked = at(3, 7, 2)
-- Texture coordinates turned before the first frame: upside down (an upright
-- box, reversed) and a quarter turn.
local halfTurn = at(3, 5)
halfTurn.fill.rotation = 180
local quarterTurn = at(3, 6)
quarterTurn.fill.rotation = 90

plain:addEventListener("touch", function(event)
    if event.phase == "began" then
        print(string.format("T: touched plain at %d %d", event.x, event.y))
    end
    return true
end)
Runtime:addEventListener("touch", function(event)
    if event.phase == "began" then
        print(string.format("T: touched nothing at %d %d", event.x, event.y))
    end
end)

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    for _, o in ipairs(objects) do
        if o ~= removed or frame < 4 then
            o.x = o.x + 1
        end
    end
    if frame == 4 then
        tinted:setFillColor(0.5, 1, 1)
        faded.alpha = 0.5
        inverted.fill.effect = "filter.invert"
        added.blendMode = "add"
        refilled.fill = { type = "image", sheet = sheet, frame = 3 }
        masked:setMask(graphics.newMask("mask.png"))
        offset.path.x1 = -8
        stroked.strokeWidth = 2
        stroked:setStrokeColor(1, 1, 1)
        hidden.isVisible = false
        shown.isVisible = true
        removed:removeSelf()
        fileTinted:setFillColor(1, 0, 1)
        resized.path.width = 48
        turned.fill.rotation = 180
        reoffset.path.x1 = -8
        for i = 1, 4 do
            vertexColored:setFillVertexColor(i, 0, 1, 0)
        end
        restroked.strokeWidth = 2
        restroked:setStrokeColor(1, 1, 1)
        unstroked.strokeWidth = 2
        unstroked:setStrokeColor(1, 1, 1)
        local b = plain.contentBounds
        print(string.format("T: bounds %d %d %d %d", b.xMin, b.yMin, b.xMax, b.yMax))
    elseif frame == 6 then
        reoffset.path.x1 = 0
        restroked:setStrokeColor(0, 0, 1)
        unstroked.strokeWidth = 0
        local b = file.contentBounds
        print(string.format("T: file bounds %d %d %d %d", b.xMin, b.yMin, b.xMax, b.yMax))
    end
end)
