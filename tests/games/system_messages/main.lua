local show = require("show")

-- Sensor rates are kept between 10 and 100 Hz.
system.setAccelerometerInterval(5)
system.setAccelerometerInterval(500)
system.setAccelerometerInterval(30)
system.setGyroscopeInterval(9)
system.setGyroscopeInterval(101)
system.setGyroscopeInterval(100)
system.setLocationAccuracy(-5)
system.setLocationThreshold(10)
system.setTapDelay(0.25)

-- URLs.
show("openURL nil", system.openURL(nil))
show("openURL empty", system.openURL(""))
show("openURL", system.openURL("https://example.com/"))
show("canOpenURL table", system.canOpenURL({}))
show("canOpenURL empty", system.canOpenURL(""))
show("canOpenURL", system.canOpenURL("https://example.com/"))

-- Platform requests.
local file = io.open(system.pathForFile("main.lua"), "rb")
local size = file:seek("end")
file:close()
show("request nothing", system.request())
show("request number", system.request(5))
show("request exit", system.request("exitApplication"))
show("validate right size", system.request("validateResourceFile", { filename = "main.lua", size = size }))
show("validate wrong size", system.request("validateResourceFile", { filename = "main.lua", size = size + 1 }))
show("validate escaping name", system.request("validateResourceFile", { filename = "../system_info/main.lua", size = 0 }))

-- Notifications are deprecated here; without the plug-in scheduling raises.
show("scheduleNotification", pcall(system.scheduleNotification, 60, { alert = "hi" }))
show("cancelNotification", system.cancelNotification())
show("cancelNotification of a number", system.cancelNotification(5))
show("cancelNotification of nil", pcall(system.cancelNotification, nil))

-- Haptics, idle timer, input devices, listeners without a source.
system.vibrate()
system.vibrate("impact", "heavy")
system.vibrate("buzz")
system.setIdleTimer(false)
show("idle timer off", system.getIdleTimer())
system.setIdleTimer(true)
show("idle timer on", system.getIdleTimer())
show("input devices", #system.getInputDevices())
system.beginListener("collision")
system.endListener("collision")
system.activate("accelerometer")
system.deactivate("accelerometer")
show("done", true)
