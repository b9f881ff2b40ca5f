function love.conf(t)
    t.window.width = 320
    t.window.height = 480
    t.window.vsync = 1
end
