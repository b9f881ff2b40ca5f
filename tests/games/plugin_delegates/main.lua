-- What a plug-in delegate hears over a game's life (its lines are printed by
-- the delegate): launch, main chunk, background and foreground, a memory
-- warning, an orientation it does not support (no event) and one it does, an
-- opened URL, the end.
print("T: main chunk")
Runtime:addEventListener("orientation", function(event)
    print("T: orientation " .. event.type .. ", system.orientation " .. system.orientation)
end)
Runtime:addEventListener("system", function(event)
    print("T: system " .. event.type)
end)
Runtime:addEventListener("memoryWarning", function()
    print("T: memoryWarning")
end)
