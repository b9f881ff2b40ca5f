-- Every easing function against values worked out from its equation.
local cases = require("cases")

local names = {
    "linear", "inQuad", "outQuad", "inOutQuad", "outInQuad", "inCubic", "outCubic", "inOutCubic",
    "outInCubic", "inQuart", "outQuart", "inOutQuart", "outInQuart", "inQuint", "outQuint",
    "inOutQuint", "outInQuint", "inSine", "outSine", "inOutSine", "outInSine", "inExpo", "outExpo",
    "inOutExpo", "outInExpo", "inCirc", "outCirc", "inOutCirc", "outInCirc", "inElastic",
    "outElastic", "inOutElastic", "outInElastic", "inBack", "outBack", "inOutBack", "outInBack",
    "inBounce", "outBounce", "inOutBounce", "outInBounce", "continuousLoop",
}

local known = {}
for _, name in ipairs(names) do
    known[name] = true
    if type(easing[name]) ~= "function" then
        print("T: missing " .. name)
    end
end
for name in pairs(easing) do
    if not known[name] then
        print("T: unexpected " .. tostring(name))
    end
end

local checked, tested = 0, {}
for _, case in ipairs(cases) do
    local name, expected = case[1], case[2]
    local got = easing[name](unpack(case, 3))
    if math.abs(got - expected) > 1e-9 * math.max(1, math.abs(expected)) then
        print(string.format("T: %s(%s) = %.12g, expected %.12g", name,
            table.concat({ unpack(case, 3) }, ", "), got, expected))
    end
    checked = checked + 1
    tested[name] = true
end
-- Ends that are exact, not merely close.
local exact = {
    { "outBounce", 1, 1, 1, 0, 1 }, { "inExpo", 5, 0, 1, 5, 1 }, { "outExpo", 30, 2, 2, 10, 20 },
    { "inOutExpo", 10, 0, 2, 10, 20 }, { "inOutExpo", 30, 2, 2, 10, 20 },
    { "inElastic", 10, 0, 2, 10, 20 }, { "inElastic", 30, 2, 2, 10, 20, 30, 0.4 },
    { "outElastic", 10, 0, 2, 10, 20 }, { "outElastic", 30, 2, 2, 10, 20 },
    { "inOutElastic", 10, 0, 2, 10, 20 }, { "inOutElastic", 30, 2, 2, 10, 20, 5, 0.4 },
    { "linear", 30, 2, 2, 10, 20 }, { "outQuad", 30, 2, 2, 10, 20 }, { "continuousLoop", 10, 2, 2, 10, 20 },
}
for _, case in ipairs(exact) do
    local got = easing[case[1]](unpack(case, 3))
    if got ~= case[2] then
        print(string.format("T: %s(%s) = %.17g, exactly %g expected", case[1],
            table.concat({ unpack(case, 3) }, ", "), got, case[2]))
    end
end

local count = 0
for _ in pairs(tested) do
    count = count + 1
end
print("T: " .. checked .. " cases over " .. count .. " functions")
print("T: global " .. tostring(easing == require("easing")))
