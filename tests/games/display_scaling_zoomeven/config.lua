application = {
    content = {
        width = 320, height = 480, scale = "zoomEven",
        imageSuffix = { ["@2x"] = 1.5, ["@3x"] = 2.5 },
    },
}
