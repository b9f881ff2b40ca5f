-- A red screen under a dialog chosen by DIALOG: "alert" (two buttons; its
-- answer ends the game), "indicator" (the activity indicator), "error" (a
-- script error in the second frame), "mail" (mail popups, then the end).
local background = display.newRect(160, 240, 320, 480)
background:setFillColor(1, 0, 0)

local dialog = os.getenv("DIALOG")
if dialog == "alert" then
    native.showAlert("Picture", "Over the scene", {"Left", "Right"}, function(event)
        print(("T: completion index=%d action=%s"):format(event.index, event.action))
        native.requestExit()
    end)
elseif dialog == "indicator" then
    native.setActivityIndicator(true)
elseif dialog == "mail" then
    print(("T: can mail %s %s, sms %s"):format(tostring(native.canShowPopup("mail")),
        tostring(native.canShowPopup("MAIL")), tostring(native.canShowPopup("sms"))))
    print("T: options number " .. tostring(native.showPopup("mail", 5)))
    local alert = native.showAlert("Busy", "An alert is open", { "OK" })
    print("T: while an alert is open " .. tostring(native.showPopup("mail", { to = "a@example.com" })))
    native.cancelAlert(alert)
    print("T: shown " .. tostring(native.showPopup("Mail", { to = "b@example.com", subject = "From the game" })))
    native.requestExit()
elseif dialog == "error" then
    Runtime:addEventListener("enterFrame", function(event)
        if event.frame == 2 then
            error("boom", 0)
        end
    end)
end
-- A window test that nobody answers ends by itself.
timer.performWithDelay(20000, function()
    print("T: timed out")
    native.requestExit()
end)
