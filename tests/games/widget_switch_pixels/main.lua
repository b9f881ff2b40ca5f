-- Off switches of the flat and the two holo themes, drawn four times their
-- size on grey: under the handle they show the off side's paint, not the
-- accent colour of the on side.
local widget = require("widget")
display.setDefault("background", 0.5, 0.5, 0.5)
for i, name in ipairs({ "widget_theme_ios7", "widget_theme_android_holo_dark", "widget_theme_android_holo_light" }) do
    widget.setTheme(name)
    local switch = widget.newSwitch({ initialSwitchState = false })
    switch.xScale, switch.yScale = 4, 4
    switch.x, switch.y = 160, 80 + (i - 1) * 160
end
