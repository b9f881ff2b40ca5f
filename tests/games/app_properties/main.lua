-- Application properties, popups by name, the idle timer and notifications.
local show = require("show")
local function get(key)
    return native.getProperty(key)
end

-- The badge: whole numbers (truncated); nothing else changes it.
native.setProperty("applicationIconBadgeNumber", 7)
show("badge 7", get("applicationIconBadgeNumber"))
for _, case in ipairs({ { "inf", 1 / 0 }, { "-inf", -1 / 0 }, { "nan", 0 / 0 }, { "1e300", 1e300 },
        { "many", "many" }, { "true", true } }) do
    native.setProperty("applicationIconBadgeNumber", case[2])
    show("badge after " .. case[1], get("applicationIconBadgeNumber"))
end
native.setProperty("applicationIconBadgeNumber", -3.9)
show("badge -3.9", get("applicationIconBadgeNumber"))

-- The four flags, their defaults and a change each.
for _, key in ipairs({ "applicationSupportsShakeToEdit", "networkActivityIndicatorVisible",
        "prefersHomeIndicatorAutoHidden", "preferredScreenEdgesDeferringSystemGestures" }) do
    local before = get(key)
    native.setProperty(key, not before)
    show(key, before, get(key))
end
show("unknown key", get("statusBarStyle"))
native.setProperty("statusBarStyle", 1)
show("setProperty key", pcall(native.setProperty))
show("setProperty value", pcall(native.setProperty, "applicationIconBadgeNumber"))
show("getProperty key", pcall(native.getProperty, {}))

-- Popups: no mail composer headless, no text messages or store here.
for _, name in ipairs({ "mail", "MAIL", "sms", "rateApp", "appStore", "other" }) do
    show("canShowPopup " .. name, native.canShowPopup(name))
end
show("canShowPopup number", native.canShowPopup(5))
show("showPopup mail", native.showPopup("Mail", { to = "a@example.com" }))
show("showPopup number", native.showPopup(5))
show("showPopup options", native.showPopup("mail", 5))
show("hidePopup", native.hidePopup("mail"))
show("hidePopup number", native.hidePopup(true))

-- The idle timer is kept headless.
system.setIdleTimer(false)
show("idle timer", system.getIdleTimer())

-- A plug-in whose scheduling fails gives no notification; cancelling every
-- notification clears the badge.
show("scheduleNotification", system.scheduleNotification(60, { alert = "hi" }))
native.setProperty("applicationIconBadgeNumber", 4)
system.cancelNotification()
show("badge after cancelling all", get("applicationIconBadgeNumber"))
