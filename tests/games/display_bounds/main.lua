-- Anchors, transforms and content bounds of boxes (displaytest) and groups.
local test = require("displaytest")

local function bounds(o)
    local b = o.contentBounds
    return string.format("%g,%g,%g,%g", b.xMin, b.yMin, b.xMax, b.yMax)
end

local box = test.newBox(10, 20, 100, 50)
print("T: box at " .. box.x .. "," .. box.y .. " size " .. box.width .. "x" .. box.height .. " bounds " .. bounds(box)
    .. " contentWidth " .. box.contentWidth .. " _type " .. box._type)
print("T: non-group numChildren " .. tostring(box.numChildren) .. " length " .. box.length)
box.anchorX, box.anchorY = 0, 0
print("T: anchor 0,0 bounds " .. bounds(box))
box.anchorX, box.anchorY = 1, 1
print("T: anchor 1,1 bounds " .. bounds(box))
box.anchorX, box.anchorY = 0.5, 0.5
box:rotate(90)
print("T: rotated " .. box.rotation .. " bounds " .. bounds(box))
box.rotation = 0
box:scale(2, 0.5)
print("T: scaled " .. box.xScale .. "," .. box.yScale .. " bounds " .. bounds(box))
box.xScale, box.yScale = 1, 1
box.width = 200
print("T: width 200 -> xScale " .. box.xScale .. " bounds " .. bounds(box))
box.xScale = 1
box:translate(5, -5)
print("T: translated " .. box.x .. "," .. box.y .. " bounds " .. bounds(box))

-- A group places, scales and rotates what it holds.
local g = display.newGroup()
print("T: empty group bounds " .. bounds(g) .. " contentWidth " .. g.contentWidth)
local inner = test.newBox(g, 0, 0, 20, 20)
g.x, g.y = 100, 100
g.xScale, g.yScale = 2, 2
print("T: in group bounds " .. bounds(inner) .. " group bounds " .. bounds(g))
print("T: localToContent " .. table.concat({ inner:localToContent(5, 5) }, ","))
print("T: contentToLocal " .. table.concat({ inner:contentToLocal(110, 110) }, ","))
g.xScale, g.yScale = 1, 1
-- anchorChildren: the group's own anchor moves its children.
g.anchorX, g.anchorY = 0, 0
print("T: anchor without anchorChildren " .. bounds(inner))
g.anchorChildren = true
g.anchorX, g.anchorY = 1, 1
print("T: anchor 1,1 with anchorChildren " .. bounds(inner))
g.anchorX, g.anchorY = 0, 0
print("T: anchor 0,0 with anchorChildren " .. bounds(inner))
local other = test.newBox(g, 40, 0, 20, 20)
print("T: two children " .. bounds(g))

-- A polygon whose points lie on a line has no fill but spans its points.
local flat = display.newPolygon(50, 50, { 0, 0, 10, 0, 20, 0 })
local slanted = display.newPolygon(50, 50, { 0, 0, 10, 5, 20, 10 })
print("T: collinear polygons " .. flat.width .. "x" .. flat.height .. " " .. bounds(flat) .. ", " ..
    slanted.width .. "x" .. slanted.height .. " " .. bounds(slanted))
