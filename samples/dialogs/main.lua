-- Dialogs: a three-button alert, the activity indicator for two seconds, and
-- the application icon's badge (shown in the window's title).
local background = display.newRect(display.contentCenterX, display.contentCenterY, 320, 480)
background:setFillColor(0.12, 0.16, 0.22)

local title = display.newText("Dialogs", 160, 50, native.systemFontBold, 28)
local status = display.newText("Tap a button", 160, 420, native.systemFont, 16)
status:setFillColor(0.8, 0.85, 0.9)

local function button(label, y, onTap)
    local group = display.newGroup()
    group.x, group.y = 160, y
    local back = display.newRoundedRect(group, 0, 0, 220, 52, 12)
    back:setFillColor(0.18, 0.42, 0.75)
    local text = display.newText(group, label, 0, 0, native.systemFontBold, 18)
    -- At least 24 units of margin on each side of the label.
    back.width = math.max(220, text.width + 48)
    group:addEventListener("tap", function()
        onTap()
        return true
    end)
    return group
end

local choices = { "Red", "Green", "Blue" }
local colours = { { 0.45, 0.12, 0.12 }, { 0.1, 0.35, 0.15 }, { 0.12, 0.16, 0.45 } }

button("Show an alert", 150, function()
    native.showAlert("Background", "Which colour should the background be?", choices, function(event)
        if event.action == "clicked" then
            background:setFillColor(unpack(colours[event.index]))
            status.text = "Chose " .. choices[event.index]
        else
            status.text = "Alert cancelled"
        end
        print("Dialogs: chose " .. tostring(choices[event.index]) .. " (" .. event.action .. ")")
    end)
end)

button("Busy for two seconds", 230, function()
    native.setActivityIndicator(true)
    status.text = "Busy..."
    timer.performWithDelay(2000, function()
        native.setActivityIndicator(false)
        status.text = "Done"
        print("Dialogs: done")
    end)
end)

local badge = 0
button("Badge +1", 310, function()
    badge = badge + 1
    native.setProperty("applicationIconBadgeNumber", badge)
    status.text = "Badge " .. native.getProperty("applicationIconBadgeNumber")
    print("Dialogs: badge " .. badge)
end)

print("Dialogs ready")
