-- Image files whose headers claim huge sizes, through every reader of image
-- files: images, image rectangles, image sheets, masks, outlines and
-- textures. Each is refused with a warning before anything of that size is
-- allocated, or decoded straight to the size that is kept.
local function T(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    print("T: " .. table.concat(parts, " "))
end

local function size(object)
    return object and (object.width .. "x" .. object.height) or "nil"
end

local files = {
    "claims-65500.jpg", "claims-30000.jpg", "claims-65500.png", "claims-30000.png", "real-30000.png",
    "claims-16000-progressive.jpg", "claims-16000.jpg", "claims-16000.png", "real-16384.png",
}
for _, name in ipairs(files) do
    local image = display.newImage(name)
    local rect = display.newImageRect(name, 32, 32)
    local made, sheet = pcall(graphics.newImageSheet, name, { width = 8, height = 8, numFrames = 1 })
    local mask = graphics.newMask(name)
    local outline = graphics.newOutline(4, name)
    T(name, "image", size(image), "rect", size(rect), "sheet", made and "made" or "error", "mask",
      mask and "made" or "nil", "outline", outline and #outline or "nil")
    if image then image:removeSelf() end
    if rect then rect:removeSelf() end
    graphics.releaseTextures("image")
end
