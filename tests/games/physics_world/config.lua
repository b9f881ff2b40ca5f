application = { content = { width = 320, height = 480, fps = tonumber(os.getenv("PHYSICS_FPS")) or 30 } }
