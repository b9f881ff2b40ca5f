-- photo1.jpg .. photo8.jpg (written by the test): one picture stored under
-- each EXIF orientation, shown in two columns of four; each must be upright.
display.setDefault("background", 0.5)
for i = 1, 8 do
    local image = display.newImage("photo" .. i .. ".jpg", 80 + 160 * ((i - 1) % 2), 60 + 100 * math.floor((i - 1) / 2))
    print(string.format("T: photo%d %dx%d", i, image.width, image.height))
end
