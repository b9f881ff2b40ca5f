-- Prints the content metrics of the display library, one per line.
local keys = {
    "contentWidth", "contentHeight", "actualContentWidth", "actualContentHeight",
    "viewableContentWidth", "viewableContentHeight", "screenOriginX", "screenOriginY",
    "contentScaleX", "contentScaleY", "contentCenterX", "contentCenterY",
    "pixelWidth", "pixelHeight", "imageSuffix",
}
return function()
    for _, key in ipairs(keys) do
        local value = display[key]
        if type(value) == "number" then
            value = string.format(value == math.floor(value) and "%d" or "%.4f", value)
        end
        print("T: " .. key .. " " .. tostring(value))
    end
end
