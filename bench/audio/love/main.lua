-- 32 streaming sources of one file, looping.
function love.load()
    local playing = 0
    for i = 1, 32 do
        local source = love.audio.newSource("loop.wav", "stream")
        source:setLooping(true)
        if source:play() then playing = playing + 1 end
    end
    print("STREAMING", playing)
end
