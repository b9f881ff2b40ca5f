-- The crate-falls-when-hit pattern: a ball lands on a static crate. Setting
-- the crate's bodyType in the collision listener is refused with the
-- locked-world message and the type stays; the same change in a 0 ms timer
-- runs after the step and the crate falls.
local physics = require("physics")
physics.start()

local crate = display.newRect(160, 200, 60, 20)
physics.addBody(crate, "static")
local ball = display.newCircle(160, 100, 10)
physics.addBody(ball, { radius = 10 })

local startY = crate.y
crate:addEventListener("collision", function(event)
    if event.phase == "began" and event.other == ball then
        crate.bodyType = "dynamic"
        print("T: in the listener the crate is " .. crate.bodyType)
        timer.performWithDelay(0, function()
            crate.bodyType = "dynamic"
            print("T: in the timer the crate is " .. crate.bodyType)
        end)
    end
end)

Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 60 then
        print("T: the crate fell " .. tostring(crate.y > startY + 20))
    end
end)
