-- Capture and save, on a screen of 1 or 2 pixels per content unit (the test
-- runs both): captured images cover what they captured, colours are read back
-- with display.colorSample, and the files display.save writes are read back by
-- the test.
display.setDefault("background", 0, 0, 1)
local red = display.newRect(20, 20, 20, 20)
red:setFillColor(1, 0, 0)
local veil = display.newRect(60, 20, 20, 20)
veil:setFillColor(0, 1, 0, 0.5)
local away = display.newRect(-100, 50, 20, 20)

local documents = system.pathForFile("", system.DocumentsDirectory)
local function exists(path)
    local file = io.open(path, "rb")
    if file then file:close() end
    return file ~= nil
end

local function colour(x, y)
    local result
    display.colorSample(x, y, function(event)
        result = string.format("%d %d %d", math.floor(event.r * 255 + 0.5), math.floor(event.g * 255 + 0.5),
            math.floor(event.b * 255 + 0.5))
    end)
    return result
end

-- An image covering what it captured: its size in content units, and the
-- colours at its centre, just inside its left edge and just outside it once
-- moved to (50, 80).
local function show(label, image)
    if not image then
        print("T: " .. label .. " nothing")
        return
    end
    image.x, image.y = 50, 80
    print(string.format("T: %s %gx%g | %s | %s | %s", label, math.floor(image.contentWidth + 0.5),
        math.floor(image.contentHeight + 0.5), colour(50, 80), colour(50 - image.contentWidth / 2 + 1, 80),
        colour(50 - image.contentWidth / 2 - 2, 80)))
    image:removeSelf()
end

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame ~= 2 then return end

    -- Files.
    display.save(red, "red.png")
    display.save(veil, { filename = "veil.png", baseDir = system.ResourceDirectory })
    display.save(veil, { filename = "veil-on-white.png", backgroundColor = { 1, 1, 1, 1 } })
    display.save(red, { filename = "red.jpg", jpegQuality = 0.9 })
    display.save(red, "../escaped.png")
    display.save(red, documents .. "/absolute.png")
    display.save(red, "no/such/folder.png")
    print("T: files", exists(documents .. "/red.png"), exists(documents .. "/veil.png"),
        exists(documents .. "/red.jpg"), exists(documents .. "/../escaped.png"), exists(documents .. "/absolute.png"))
    display.save(nil, "nothing.png")
    print("T: save table without object", pcall(display.save, {}, "x.png"))
    print("T: save without name", pcall(display.save, red))

    -- Objects and bounds.
    show("capture", display.capture(red))
    show("bounds", display.captureBounds({ xMin = 10, yMin = 10, xMax = 30, yMax = 30 }))
    show("swapped", display.captureBounds({ xMin = 30, yMin = 30, xMax = 10, yMax = 10 }))
    show("cut by the screen", display.captureBounds({ xMin = -50, yMin = 10, xMax = 30, yMax = 30 }))
    show("off-screen object", display.capture(away))
    show("off-screen bounds", display.captureBounds({ xMin = 200, yMin = 10, xMax = 300, yMax = 30 }))
    display.capture(nil)
    print("T: no bounds", pcall(display.captureBounds))
    print("T: bad bounds", pcall(display.captureBounds, 5))
    print("T: missing entry", pcall(display.captureBounds, { xMin = 0, yMin = 0, xMax = 10 }))
    print("T: NaN entry", pcall(display.captureBounds, { xMin = 0, yMin = 0 / 0, xMax = 10, yMax = 10 }))

    -- The screen, saved to the photo library's stand-in.
    local screen = display.captureScreen(true)
    print(string.format("T: screen %gx%g", math.floor(screen.contentWidth + 0.5), math.floor(screen.contentHeight + 0.5)))
    screen:removeSelf()
    print("T: pictures", exists(documents .. "/../Pictures/Picture 1.png"), exists(documents .. "/../Pictures/Picture 2.png"))
    -- The screen shows the scene again.
    red.x = 21
end)
