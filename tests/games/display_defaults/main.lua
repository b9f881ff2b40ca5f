-- display.setDefault / display.getDefault, and the keys every display
-- object answers: clamped alpha and anchors, swallowed and raw keys, the
-- last-change record.
local function show(...)
    local t = {}
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        t[#t + 1] = type(v) == "number" and string.format("%.3f", v) or tostring(v)
    end
    return table.concat(t, " ")
end

print("T: fillColor " .. show(display.getDefault("fillColor")))
print("T: background " .. show(display.getDefault("background")))
display.setDefault("fillColor", 1, 0, 0)
print("T: red " .. show(display.getDefault("fillColor")))
display.setDefault("fillColor", 0.5)
print("T: gray " .. show(display.getDefault("fillColor")))
display.setDefault("lineColor", 2, -1, 0.5, 0.25)
print("T: clamped " .. show(display.getDefault("lineColor")))
display.setDefault("strokeColor", 0.5, nil)
print("T: gray with nil alpha " .. show(display.getDefault("strokeColor")))

display.setDefault("anchorX", 2)
print("T: anchorX clamped " .. show(display.getDefault("anchorX")))
display.setDefault("isAnchorClamped", false)
display.setDefault("anchorX", 2)
print("T: anchorX unclamped " .. show(display.getDefault("anchorX")) .. " isAnchorClamped " .. show(display.getDefault("isAnchorClamped")))
display.setDefault("isAnchorClamped", true)
display.setDefault("anchorX", 0.5)

display.setDefault("textureWrapX", "repeat")
display.setDefault("textureWrapY", "sideways")
display.setDefault("magTextureFilter", "Nearest")
display.setDefault("minTextureFilter", "nearest")
print("T: textures " .. show(display.getDefault("textureWrapX"), display.getDefault("textureWrapY"),
    display.getDefault("magTextureFilter"), display.getDefault("minTextureFilter")))
display.setDefault("emitterMapping", "rescaleX")
print("T: emitterScaling " .. display.getDefault("emitterScaling") .. " graphicsCompatibility " ..
    display.getDefault("graphicsCompatibility") .. " isByteColorRange " .. show(display.getDefault("isByteColorRange")))
for _, key in ipairs({ "emitterMapping", "preloadTextures", "nonsense" }) do
    print("T: getDefault " .. key .. " " .. select(2, pcall(display.getDefault, key)))
end
for _, key in ipairs({ "emitterScaling", "graphicsCompatibility" }) do
    print("T: setDefault " .. key .. " " .. select(2, pcall(display.setDefault, key, 1)))
end
print("T: getDefault(nil) " .. tostring(display.getDefault(nil)) .. " setDefault({}) results " .. select("#", display.setDefault({})))

-- Object keys.
local o = display.newGroup()
o.alpha = 2
print("T: alpha 2 -> " .. show(o.alpha))
o.alpha = -1
print("T: alpha -1 -> " .. show(o.alpha))
o.alpha = 0.5
print("T: alpha 0.5 -> " .. show(o.alpha))
o.anchorX = 2
print("T: anchorX 2 -> " .. show(o.anchorX))
print("T: anchorX '0.5' " .. select(2, pcall(function() o.anchorX = "0.5" end)))
print("T: anchorY {} " .. select(2, pcall(function() o.anchorY = {} end)))
o.parent = display.newGroup()
print("T: parent assignment ignored " .. tostring(o.parent == display.getCurrentStage()))
o[1] = 5
o["2"] = 5
o.foo = 5
print("T: numeric keys " .. tostring(o[1]) .. " " .. tostring(rawget(o, "2")) .. " raw foo " .. tostring(rawget(o, "foo")))
print("T: _prop " .. tostring(o._prop) .. " numChildren " .. o.numChildren .. " contentBounds " ..
    show(o.contentBounds.xMin, o.contentBounds.yMin, o.contentBounds.xMax, o.contentBounds.yMax))
print("T: stageBounds " .. show(o.stageBounds.xMax) .. " stageWidth " .. o.stageWidth)
local lines = {}
o.x = 3
lines[1] = o._lastChange
o.bar = 1
lines[2] = o._lastChange
print("T: _lastChange " .. lines[1] .. " then " .. lines[2])
print("T: _defined " .. o._defined)
print("T: isVisible " .. tostring(o.isVisible) .. " isHitTestable " .. tostring(o.isHitTestable))
o.isVisible = false
o.isHitTestable = true
print("T: isVisible " .. tostring(o.isVisible) .. " isHitTestable " .. tostring(o.isHitTestable))
print("T: method call with '.' " .. select(2, pcall(o.translate, 5, 5)))
print("T: setReferencePoint " .. select(2, pcall(o.setReferencePoint, o, display.TopLeftReferencePoint)))
print("T: constants " .. type(display.TopLeftReferencePoint) .. " " .. type(display.HiddenStatusBar))
