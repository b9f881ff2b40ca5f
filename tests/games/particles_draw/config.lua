application = { content = { width = 100, height = 100 } }
