Runtime:addEventListener("system", function(event)
    print("T: system " .. event.type)
end)
Runtime:addEventListener("enterFrame", function(event)
    print("T: enterFrame " .. event.frame)
    if event.frame == 2 then
        error("fatal")
    end
end)
