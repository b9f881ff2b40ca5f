-- The place of the last property write (_lastChange) is where the write was
-- made, as debug.getinfo sees it: across lines, across more chunks than are
-- ever looked up together, inside a coroutine and a module, and for several
-- objects written from the same place.
local o = display.newRect(10, 10, 20, 20)
local other = display.newCircle(30, 30, 5)

-- The place of the caller, as luaL_where writes it.
function here()
    local info = debug.getinfo(2, "Sl")
    return info.short_src .. ":" .. info.currentline .. ": "
end

local failures = 0
local checks = 0
local function check(label, object, expected)
    checks = checks + 1
    if object._lastChange ~= expected then
        failures = failures + 1
        print("T: " .. label .. " recorded " .. tostring(object._lastChange) .. ", expected " .. expected)
    end
end

o.x = 1 local first = here()
check("first write", o, first)
o.y = 2 local second = here()
check("second line", o, second)
for i = 1, 3 do
    o.rotation = i local loop = here()
    check("same line again", o, loop)
end
o.alpha = 0.5 other.x = 4 local both = here()
check("one line, first object", o, both)
check("one line, second object", other, both)

-- Nine chunks, each writing at its third line, some of them under long names
-- that are shortened. Between two writes to o from different chunks, other
-- is written from one to eight further chunks.
local chunks = {}
for i = 1, 9 do
    local name
    if i % 3 == 0 then
        name = "@" .. string.rep("folder" .. i .. "/", 12) .. "deep" .. i .. ".lua"
    elseif i % 3 == 1 then
        name = "=chunk" .. i
    else
        name = "local object = ...\n-- source text " .. i
    end
    chunks[i] = assert(loadstring("local object = ...\n\nobject.x = " .. i .. " local place = here() return place",
        name))
end
for gap = 1, 8 do
    for start = 1, 9 do
        check("chunk " .. start, o, chunks[start](o))
        for k = 1, gap do
            local i = (start + k - 1) % 9 + 1
            check("chunk " .. i .. " on the other object", other, chunks[i](other))
        end
        local i = (start + gap) % 9 + 1
        check("chunk " .. i .. " after a gap of " .. gap, o, chunks[i](o))
    end
end
o.y = 0 local back = here()
check("back in main", o, back)

-- A coroutine is another thread of the same state.
local co = coroutine.wrap(function(object)
    object.xScale = 2 local inside = here()
    coroutine.yield(inside)
    object.yScale = 3 local after = here()
    return after
end)
check("coroutine", o, co(o))
o.x = 5
check("coroutine resumed", o, co(o))

-- A module required from its own file.
local mover = require("mover")
check("module", o, mover.move(o))

-- A write that fails its check records nothing.
o.x = 6 local kept = here()
pcall(function() o.anchorX = "left" end)
check("failed write", o, kept)

print("T: checks " .. checks .. " failures " .. failures)
