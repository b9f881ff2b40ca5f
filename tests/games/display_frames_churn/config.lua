application = { content = { width = 100, height = 100, scale = "letterbox", fps = 30 } }
