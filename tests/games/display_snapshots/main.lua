-- Snapshots on a screen of 2 pixels per content unit, one case per cell of a
-- 4 x 3 grid (cells 25 units wide; each snapshot 20 x 20 at its cell's
-- centre). The screenshot after the last frame is read back by the test.
display.setDefault("background", 0, 0, 0)

local function cell(i, j, w, h)
    local snap = display.newSnapshot(w or 20, h or 20)
    snap.x, snap.y = 12.5 + 25 * i, 12.5 + 25 * j
    return snap
end

local function square(group, size, r, g, b, a)
    local rect = display.newRect(0, 0, size, size)
    rect:setFillColor(r, g, b, a or 1)
    group:insert(rect)
    return rect
end

local function counts(label, snap)
    print(string.format("T: %s group %d canvas %d", label, snap.group.numChildren, snap.canvas.numChildren))
end

-- (0, 0) a change inside the group without invalidate() is not shown.
local stale = cell(0, 0)
local staleRect = square(stale.group, 20, 1, 0, 0)
-- (1, 0) the same change with invalidate() is.
local fresh = cell(1, 0)
local freshRect = square(fresh.group, 20, 1, 0, 0)
-- (2, 0) append: the canvas paints over the old content, then joins the
-- group, which a later invalidate() renders with it.
local append = cell(2, 0)
local appendBack = square(append.group, 20, 0, 0, 1)
-- (3, 0) discard: the canvas paints over the old content and goes.
local discard = cell(3, 0)
discard.canvasMode = "discard"
square(discard.group, 20, 0, 0, 1)
-- (0, 1) discard, then invalidate(): the painted dot is gone.
local discardAgain = cell(0, 1)
discardAgain.canvasMode = "discard"
square(discardAgain.group, 20, 0, 0, 1)
-- (1, 1) both flags in one frame (append): the half-transparent canvas
-- square is rendered once, merged into the group.
local both = cell(1, 1)
square(both.group, 20, 0, 0, 0)
-- (2, 1) the clear colour fills an empty texture.
local cleared = cell(2, 1)
cleared.clearColor = { 1, 0, 1, 1 }
-- (3, 1) an assigned fill is refused.
local locked = cell(3, 1)
locked.clearColor = { 0, 1, 0, 1 }
locked.fill = { 1, 0, 0 }
locked:setFillColor(1, 1, 1)
-- (0, 2) a container clips in the snapshot's coordinates: 10 x 10 at (5, 5)
-- of the snapshot, over a white square that fills the snapshot.
local clipped = cell(0, 2)
clipped.clearColor = { 0, 0, 1, 1 }
local container = display.newContainer(10, 10)
container.x, container.y = 5, 5
clipped.group:insert(container)
container:insert(display.newRect(0, 0, 20, 20))
-- (1, 2) the texture has device pixels: a white bar half a unit wide (one
-- pixel) at the snapshot's centre line, sampled without filtering.
local fine = cell(1, 2, 10, 10)
fine.textureFilter = "nearest"
square(fine.group, 10, 0, 0, 0)
local bar = display.newRect(0.25, 0, 0.5, 10)
fine.group:insert(bar)

-- Sizes no texture can have are clamped (nothing to see, nothing may fail).
local tiny = display.newSnapshot(0, -5)
local huge = display.newSnapshot(1e6, 1e9)
tiny.isVisible, huge.isVisible = false, false
tiny:invalidate(); huge:invalidate()
-- A size below zero or NaN is an empty snapshot, never a negative one.
local negative = display.newSnapshot(-10, 20)
local nan = display.newSnapshot(0 / 0, 5)
print("T: sizes", tiny.width, tiny.height, negative.width, negative.height, nan.width, nan.height)
negative.isVisible, nan.isVisible = false, false

-- The table's keys.
print("T: defaults", append.canvasMode, append.textureFilter, append.textureWrapX, append.textureWrapY)
append.canvasMode = "discard"
local discarded = append.canvasMode
append.canvasMode = "Discard"
print("T: canvasMode", discarded, append.canvasMode)
append.textureWrapX, append.textureWrapY, append.textureFilter = "repeat", "mirroredRepeat", "nearest"
print("T: texture", append.textureWrapX, append.textureWrapY, append.textureFilter)
append.textureWrapX, append.textureWrapY, append.textureFilter = "clampToEdge", "clampToEdge", "linear"
print("T: clearColor", cleared.clearColor, select("#", cleared.clearColor))
local group = append.group
append.group = display.newGroup()
append.canvas = nil
append.invalidate = nil
print("T: read-only", append.group == group, type(append.invalidate))
print("T: kind", type(stale.group.insert), stale.fill ~= nil)
display.getCurrentStage():insert(stale.group)
print("T: group stays", stale.group.parent == nil)

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 2 then
        staleRect:setFillColor(0, 1, 0)
        freshRect:setFillColor(0, 1, 0)
        fresh:invalidate()

        square(append.canvas, 6, 1, 1, 1)
        append:invalidate("canvas")
        square(discard.canvas, 6, 1, 1, 1)
        discard:invalidate("canvas")
        square(discardAgain.canvas, 6, 1, 1, 1)
        discardAgain:invalidate("canvas")

        square(both.canvas, 10, 1, 1, 1, 0.5)
        both:invalidate()
        both:invalidate("canvas")
    elseif frame == 3 then
        counts("append", append)
        counts("discard", discard)
        counts("both", both)
        appendBack:setFillColor(1, 1, 0)
        append:invalidate()
        discardAgain:invalidate()
    elseif frame == 4 then
        -- Filter and wrap changes do not render the content again.
        staleRect:setFillColor(0, 0, 1)
        stale.textureFilter = "nearest"
        print("T: filter", stale.textureFilter)
    end
end)
