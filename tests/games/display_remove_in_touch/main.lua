-- An object that removes itself in its touch listener stays usable for the
-- rest of that dispatch, is finalized once after it, and its table reads
-- nil from the next frame on.
local test = require("displaytest")

local g = display.newGroup()
g.name = "g"
local victim = test.newBox(g, 100, 100, 40, 40)
victim.name = "victim"
local finalized = 0

victim:addEventListener("touch", function(event)
    print("T: victim touched, removing itself")
    event.target:removeSelf()
    print(string.format("T: after removeSelf x=%s parent=%s", tostring(victim.x), tostring(victim.parent)))
    return false
end)
victim:addEventListener("finalize", function(event)
    finalized = finalized + 1
    print(string.format("T: finalize %s #%d x=%s", event.target.name, finalized, tostring(event.target.x)))
    -- Collecting again from inside the collector does nothing more.
    collectgarbage("collectorphans")
end)
g:addEventListener("touch", function(event)
    print("T: g touched, children " .. g.numChildren)
    return false
end)
Runtime:addEventListener("touch", function(event)
    print(string.format("T: Runtime touched, victim x=%s y=%s", tostring(victim.x), tostring(victim.y)))
end)

local frames = 0
Runtime:addEventListener("enterFrame", function(event)
    frames = frames + 1
    if frames == 3 then
        print(string.format("T: next frame x=%s removeSelf=%s name=%s finalized=%d", tostring(victim.x),
            tostring(victim.removeSelf), tostring(victim.name), finalized))
        -- A removed object inserted again before the collector keeps its table.
        local keep = test.newBox(50, 50, 10, 10)
        keep.name = "keep"
        keep:addEventListener("finalize", function() print("T: keep finalized") end)
        keep:removeSelf()
        g:insert(keep)
        print("T: keep back in g " .. tostring(keep.parent == g) .. " name " .. keep.name)
    elseif frames == 4 then
        print("T: a frame later g holds " .. g.numChildren .. ": " .. g[1].name)
    end
end)
