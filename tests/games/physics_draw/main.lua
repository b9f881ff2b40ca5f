-- Debug drawing: PHYSICS_DRAW_MODE ("normal", "hybrid" or "debug") chooses
-- the mode. A white static ground, a red sleeping box, a static box inside a
-- group moved 50 pixels right, and a touch joint on a free box.
local physics = require "physics"
display.setDefault("background", 0, 0, 0)
physics.start()
physics.setGravity(0, 0)
physics.setDrawMode(os.getenv("PHYSICS_DRAW_MODE") or "normal")

local ground = display.newRect(50, 90, 100, 20)
physics.addBody(ground, "static")

local box = display.newRect(20, 40, 20, 20)
box:setFillColor(1, 0, 0)
physics.addBody(box)
box.isAwake = false

local group = display.newGroup()
group.x = 50
local inner = display.newRect(10, 15, 10, 10)
group:insert(inner)
physics.addBody(inner, "static")

local free = display.newRect(80, 40, 10, 10)
free:setFillColor(0, 0, 1)
physics.addBody(free)
physics.newJoint("touch", free, 80, 40)
