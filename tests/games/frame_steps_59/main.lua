local function report(event)
    print(string.format("T: %s frame=%d time=%g", event.name, event.frame, event.time))
end
Runtime:addEventListener("enterFrame", report)
Runtime:addEventListener("lateUpdate", report)
