-- No scale mode: the content is stretched to the screen on each axis.
application = {
    content = {
        width = 320, height = 480,
        imageSuffix = { ["@2x"] = 2 },
    },
}
