application = { content = { width = 800, height = 600, scale = "letterbox", fps = 60 } }
