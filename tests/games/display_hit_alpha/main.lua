-- Which objects take part in hit testing: a visible object with alpha 0 is
-- not hit until it is hit-testable; a hit-testable object is hit even when
-- invisible; a group with alpha 0 hides its children from hits likewise.
local test = require("displaytest")

local g = display.newGroup()
g.name = "g"
local ghost = test.newBox(g, 100, 100, 50, 50)
ghost.name = "ghost"
ghost.alpha = 0

local function report(event)
    print(string.format("T: %s touched", event.target.name))
    return false
end
ghost:addEventListener("touch", report)
g:addEventListener("touch", report)

local steps = {
    function() ghost.isHitTestable = true end,
    function() ghost.isVisible = false end,
    function() ghost.isHitTestable = false end,
    function() ghost.isVisible = true; ghost.alpha = 1 end,
    function() g.alpha = 0 end,
    function() g.isHitTestable = true end,
}
local step = 0
Runtime:addEventListener("touch", function(event)
    step = step + 1
    print(string.format("T: Runtime touched (alpha %g, visible %s, hit-testable %s; group alpha %g, hit-testable %s)",
        ghost.alpha, tostring(ghost.isVisible), tostring(ghost.isHitTestable), g.alpha, tostring(g.isHitTestable)))
    if steps[step] then
        steps[step]()
    end
end)
