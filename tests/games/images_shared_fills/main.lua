-- Images of one sheet frame or one file start out drawing with one paint;
-- each change to one of them (tint, effect, frame, fill transform, new fill,
-- blend mode) must leave the others as they were, removal and re-creation
-- must not disturb the rest, and the objects' own Lua fields behave as plain
-- table fields before and after the first write and after removal.
display.setDefault("background", 0, 0, 0)
local sheet = graphics.newImageSheet("frames.png", { width = 24, height = 24, numFrames = 4 })

local function frameAt(frame, x, y, parent)
    local o = parent and display.newImage(parent, sheet, frame) or display.newImage(sheet, frame)
    o.x, o.y = x, y
    return o
end

local function fileAt(x, y)
    local o = display.newImageRect("frames.png", 96, 24)
    o.x, o.y = x, y
    return o
end

-- Row 1: frame 1 (red). Row 2: frame 2 (green). Rows 3 and 4: the whole file.
local plain = frameAt(1, 40, 40)
local tinted = frameAt(1, 110, 40)
local inverted = frameAt(1, 180, 40)
local untouched = frameAt(1, 250, 40)
local reframed = frameAt(2, 40, 90)
local green = frameAt(2, 110, 90)
local moved = frameAt(2, 180, 90)
local added = frameAt(2, 250, 90)
local under = display.newRect(250, 90, 30, 30)
under:setFillColor(0, 0, 1)
under:toBack()
local file = fileAt(80, 140)
local fileTinted = fileAt(80, 190)
local refilled = fileAt(220, 140)

-- Row 5: removal and re-creation (frame 4, yellow).
local gone = frameAt(4, 40, 240)

-- Row 7: frame 2 drawn from vertices of their own (masked, offset corner).
local masked = frameAt(2, 40, 360)
masked:setMask(graphics.newMask("mask.png"))
local offset = frameAt(2, 110, 360)
local stays = frameAt(4, 110, 240)
local later

local function fmt(v)
    return type(v) == "number" and string.format("%.2f", v) or tostring(v)
end

-- Own fields of a display object.
local group = display.newGroup()
local custom = frameAt(3, 40, 300, group)
print("T: field before write", fmt(custom.myField), fmt(rawget(custom, "myField")))
custom.myField = 5
custom.x = 60
print("T: field after write", fmt(custom.myField), fmt(rawget(custom, "myField")), fmt(custom.x),
    fmt(rawget(custom, "x")))
print("T: proxy fields", type(rawget(custom, "_proxy")), type(rawget(custom, "_class")),
    type(getmetatable(custom)), type(custom.removeSelf))
local asKey = { [custom] = "by object" }
custom = nil
collectgarbage()
print("T: kept by its parent", fmt(group[1].myField), asKey[group[1]])

local removed
local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 3 then
        tinted:setFillColor(0.5, 1, 1)
        inverted.fill.effect = "filter.invert"
        reframed.fill.frame = 3
        moved.fill.x = 0.5
        added.blendMode = "add"
        offset.path.x1 = -8
        fileTinted:setFillColor(1, 0, 1)
        refilled.fill = { type = "image", sheet = sheet, frame = 2 }
        gone:removeSelf()
        print("T: fills", plain.fill ~= untouched.fill, plain.fill == plain.fill, fmt(tinted.fill.r),
            fmt(plain.fill.r), fmt(inverted.fill.effect ~= nil), fmt(untouched.fill.effect))
        print("T: frames", reframed.fill.frame, green.fill.frame, fmt(moved.fill.x), fmt(green.fill.x),
            added.blendMode, green.blendMode)
    elseif frame == 4 then
        print("T: removed", fmt(gone.x), fmt(gone.fill), fmt(getmetatable(gone)), fmt(rawget(gone, "_proxy")))
        -- The last image of frame 4 goes, then a new one takes its place.
        removed = group[1]
        removed:removeSelf()
        stays:removeSelf()
    elseif frame == 5 then
        later = frameAt(4, 180, 240)
        print("T: removed object", fmt(removed.myField), fmt(removed.x), asKey[removed], fmt(rawget(removed, "_class")))
        removed.myField = 6
        print("T: plain table", fmt(removed.myField), fmt(rawget(removed, "myField")))
        local fresh = frameAt(3, 40, 300, group)
        print("T: new object", fmt(fresh.myField), fresh ~= removed, group.numChildren)
        local weak = setmetatable({ removed }, { __mode = "v" })
        removed = nil
        asKey = nil
        collectgarbage()
        collectgarbage()
        print("T: collected", weak[1] == nil)
    end
end)
