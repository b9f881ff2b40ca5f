-- A rounded button with a label; onTap runs when it is tapped.
return function(parent, label, x, y, onTap, width)
    local button = display.newGroup()
    parent:insert(button)
    button.x, button.y = x, y
    local back = display.newRoundedRect(button, 0, 0, width or 180, 48, 12)
    back:setFillColor(0.18, 0.42, 0.75)
    back.strokeWidth = 2
    back:setStrokeColor(0.9, 0.95, 1)
    local text = display.newText(button, label, 0, 0, native.systemFontBold, 20)
    text:setFillColor(1, 1, 1)
    button:addEventListener("tap", function()
        onTap()
        return true
    end)
    return button
end
