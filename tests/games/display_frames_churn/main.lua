-- Resources made, changed and dropped in every frame while the frames before
-- are still being drawn: a canvas texture made each frame (the last one
-- released), a snapshot changed and invalidated each frame, a rectangle made
-- each frame (the last one removed) and a capture of it taken mid-frame.
-- Every frame samples the four cells of the 2 x 2 grid (cells 50 units wide)
-- with display.colorSample; the test reads the screenshot of the last frame.
display.setDefault("background", 0, 0, 0)

local FRAMES = 40

-- Colours in whole steps of 1/255, different in every frame and cell.
local function colour(frame, cell)
    return (frame * 29 + cell * 70) % 200 + 40, (frame * 53 + cell * 30) % 200 + 40, (frame * 17 + cell * 110) % 200 + 40
end

local function fill(object, frame, cell)
    local r, g, b = colour(frame, cell)
    object:setFillColor(r / 255, g / 255, b / 255)
end

local snapshot = display.newSnapshot(50, 50)
snapshot.x, snapshot.y = 75, 25
local inside = display.newRect(snapshot.group, 0, 0, 50, 50)

local canvas, canvasImage, rect, captured
local frame, mismatched = 0, 0

local function sample(x, y)
    local result
    display.colorSample(x, y, function(event)
        result = { math.floor(event.r * 255 + 0.5), math.floor(event.g * 255 + 0.5), math.floor(event.b * 255 + 0.5) }
    end)
    return result
end

local function check(cell, x, y)
    local got = sample(x, y)
    local r, g, b = colour(frame, cell)
    if not got or math.abs(got[1] - r) > 1 or math.abs(got[2] - g) > 1 or math.abs(got[3] - b) > 1 then
        mismatched = mismatched + 1
        print(string.format("T: frame %d cell %d got %s expected %d %d %d", frame, cell,
            got and table.concat(got, " ") or "nothing", r, g, b))
    end
end

Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame > FRAMES then return end

    -- Cell 0: a new canvas texture; the last one's image and texture go.
    if canvasImage then
        canvasImage:removeSelf()
        canvas:releaseSelf()
    end
    canvas = graphics.newTexture({ type = "canvas", width = 50, height = 50 })
    local r, g, b = colour(frame, 0)
    canvas:setBackground(r / 255, g / 255, b / 255)
    canvas:invalidate()
    canvasImage = display.newImageRect(canvas.filename, canvas.baseDir, 50, 50)
    canvasImage.x, canvasImage.y = 25, 25

    -- Cell 1: the snapshot's content changes.
    fill(inside, frame, 1)
    snapshot:invalidate()

    -- Cell 2: a new rectangle; the last one goes.
    if rect then rect:removeSelf() end
    rect = display.newRect(25, 75, 50, 50)
    fill(rect, frame, 2)

    -- Cell 3: a capture of the new rectangle, taken now.
    if captured then captured:removeSelf() end
    captured = display.capture(rect)
    captured.x, captured.y = 75, 75
    -- The capture shows cell 2's colour: cell 3 expects it.
    check(0, 25, 25)
    check(1, 75, 25)
    check(2, 25, 75)
    local saved = mismatched
    local got = sample(75, 75)
    local r2, g2, b2 = colour(frame, 2)
    if not got or math.abs(got[1] - r2) > 1 or math.abs(got[2] - g2) > 1 or math.abs(got[3] - b2) > 1 then
        mismatched = saved + 1
        print(string.format("T: frame %d cell 3 got %s", frame, got and table.concat(got, " ") or "nothing"))
    end

    if frame == FRAMES then
        print(string.format("T: frames %d mismatched %d", frame, mismatched))
    end
end)
