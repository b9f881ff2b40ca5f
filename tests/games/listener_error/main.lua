-- A listener fails in three ways; frames go on.
Runtime:addEventListener("unhandledError", function(event)
    print("T: unhandledError " .. event.errorMessage)
    print("T: with a stack trace " .. tostring(event.stackTrace:find("stack traceback:", 1, true) ~= nil))
    -- Handled errors show no notice.
    return event.errorMessage:find("quiet", 1, true) ~= nil
end)

Runtime:addEventListener("enterFrame", function(event)
    print("T: enterFrame " .. event.frame)
    if event.frame == 1 then
        error("boom")
    elseif event.frame == 2 then
        error("quiet boom")
    elseif event.frame == 3 then
        error({})
    end
end)
