application = { content = { width = 320, height = 480, imageSuffix = { ["@2x"] = 1.5 } } }
