-- Camera fills over clips standing for the cameras: the back clip is a
-- second of a red left half beside blue over white, then a second of green;
-- the front clip yellow | magenta halves. Colours are read back with
-- display.colorSample at the quarters of the screen.
display.setDefault("background", 0.2, 0.2, 0.2)
local W, H = display.contentWidth, display.contentHeight

local names = {
    grey = {0.2, 0.2, 0.2}, white = {1, 1, 1}, red = {1, 0, 0}, blue = {0, 0, 1}, green = {0, 1, 0},
    yellow = {1, 1, 0}, magenta = {1, 0, 1},
}

local function nameOf(event)
    local best, bestDistance = "?", 0.15
    for name, c in pairs(names) do
        local d = math.max(math.abs(event.r - c[1]), math.abs(event.g - c[2]), math.abs(event.b - c[3]))
        if d < bestDistance then
            best, bestDistance = name, d
        end
    end
    return best
end

local function sample(label)
    local seen = {}
    for _, x in ipairs({W * 0.25, W * 0.75}) do
        for _, y in ipairs({H * 0.25, H * 0.75}) do
            display.colorSample(x, y, function(event) seen[#seen + 1] = nameOf(event) end)
        end
    end
    -- left top, left bottom, right top, right bottom
    print(string.format("T: %s %s", label, table.concat(seen, " ")))
end

local fill, small
local frame = 0
-- frame: what happens then (the clock moves 33 ms a frame)
local script = {
    [1] = function()
        fill = display.newRect(W / 2, H / 2, W, H)
        fill.fill = { type = "camera" }
        sample("before the first frame")
    end,
    [2] = function() sample("first frame") end,
    [45] = function() sample("second second") end,
    [76] = function() sample("looped") end,
    [77] = function() display.setDefault("cameraSource", "front") end,
    [78] = function() sample("front") end,
    [79] = function() display.setDefault("cameraSource", "back") end,
    [80] = function() sample("back again") end,
    [81] = function()
        -- Another camera fill shares the texture.
        small = display.newRect(10, 10, 10, 10)
        small.fill = { type = "camera" }
        display.setDefault("cameraSource", "anything but front")
    end,
    [82] = function() sample("not front is back") end,
    [104] = function() sample("after switching") end,
    [105] = function()
        fill:removeSelf()
        small:removeSelf()
        sample("removed")
    end,
    [106] = function()
        fill = display.newRect(W / 2, H / 2, W, H)
        fill.fill = { type = "camera" }
    end,
    [108] = function() sample("new fill") end,
}

-- From frame 84 to 103 the camera changes every frame: each change starts a
-- capture anew (the last one is the back camera).
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if script[frame] then
        script[frame]()
    elseif frame >= 84 and frame <= 103 then
        display.setDefault("cameraSource", frame % 2 == 0 and "front" or "back")
    end
end)
