-- A paint program on a snapshot. Dragging over the paper paints brush dots
-- into the snapshot's canvas, which is painted over the picture each frame.
-- In "append" mode the dots then join the snapshot's group and stay part of
-- the picture; in "discard" mode they are painted once and dropped, so they
-- vanish when the picture is rendered again. Keys: "d" toggles the mode, "r"
-- renders the picture again from its group, "c" clears it. Tap a swatch to
-- change colour, "Save" to write the picture to painting.png in the
-- documents directory.
display.setDefault("background", 0.25, 0.25, 0.28)

local W, H = display.contentWidth, display.contentHeight
local paperHeight = H - 80

local paper = display.newSnapshot(W - 20, paperHeight - 20)
paper.x, paper.y = W / 2, paperHeight / 2
paper.clearColor = { 1, 1, 0.96, 1 }
paper.canvasMode = "append"

local colours = {
    { 0.1, 0.1, 0.1 }, { 0.85, 0.15, 0.15 }, { 0.15, 0.6, 0.2 }, { 0.15, 0.35, 0.85 }, { 0.95, 0.7, 0.1 },
}
local brush = { colour = colours[2], radius = 6 }

local status = display.newText({ text = "", x = W / 2, y = H - 18, font = native.systemFont, fontSize = 14 })
local function showStatus(extra)
    status.text = string.format("mode: %s%s", paper.canvasMode, extra or "")
end
showStatus()

-- Swatches.
local swatches = {}
for i, c in ipairs(colours) do
    local swatch = display.newRoundedRect(22 + (i - 1) * 40, H - 52, 32, 32, 6)
    swatch:setFillColor(c[1], c[2], c[3])
    swatch.strokeWidth = 2
    swatch:setStrokeColor(1, 1, 1, 0.2)
    swatch:addEventListener("tap", function()
        brush.colour = c
        print("Paint: colour " .. i)
        for _, s in ipairs(swatches) do s:setStrokeColor(1, 1, 1, 0.2) end
        swatch:setStrokeColor(1, 1, 1)
        return true
    end)
    swatches[i] = swatch
end
swatches[2]:setStrokeColor(1, 1, 1)

-- The save button.
local save = display.newRoundedRect(W - 50, H - 52, 80, 32, 6)
save:setFillColor(0.3, 0.5, 0.3)
local saveLabel = display.newText({ text = "Save", x = save.x, y = save.y, font = native.systemFont, fontSize = 16 })
save:addEventListener("tap", function()
    display.save(paper, { filename = "painting.png", baseDir = system.DocumentsDirectory })
    print("Paint: saved painting.png")
    showStatus(" - saved painting.png")
    return true
end)

-- One dot of the brush at a content point, into the canvas (in the
-- snapshot's own coordinates, centred on it).
local function dab(x, y)
    local dot = display.newCircle(x - paper.x, y - paper.y, brush.radius)
    dot:setFillColor(brush.colour[1], brush.colour[2], brush.colour[3])
    paper.canvas:insert(dot)
end

local last
paper:addEventListener("touch", function(event)
    if event.phase == "began" then
        display.getCurrentStage():setFocus(paper)
        last = { x = event.x, y = event.y }
        dab(event.x, event.y)
    elseif event.phase == "moved" and last then
        -- Dots every half radius, so the stroke has no gaps.
        local dx, dy = event.x - last.x, event.y - last.y
        local steps = math.max(1, math.floor(math.sqrt(dx * dx + dy * dy) / (brush.radius / 2)))
        for i = 1, steps do
            dab(last.x + dx * i / steps, last.y + dy * i / steps)
        end
        last = { x = event.x, y = event.y }
    else
        display.getCurrentStage():setFocus(nil)
        last = nil
    end
    paper:invalidate("canvas")
    return true
end)

Runtime:addEventListener("key", function(event)
    if event.phase ~= "down" then return false end
    if event.keyName == "d" then
        paper.canvasMode = paper.canvasMode == "append" and "discard" or "append"
        showStatus()
        print("Paint: mode " .. paper.canvasMode)
    elseif event.keyName == "r" then
        paper:invalidate()
        print("Paint: rendered again")
    elseif event.keyName == "c" then
        for i = paper.group.numChildren, 1, -1 do
            paper.group[i]:removeSelf()
        end
        paper:invalidate()
        print("Paint: cleared")
    end
    return true
end)

print("Paint ready")
