local show = require("show")

-- Values the engine fixes, or that this platform answers the same everywhere.
local fixed = {
	"platform", "platformName", "environment", "graphicsPipelineVersion", "version", "build",
	"supportsScreenCapture", "targetAppStore", "textureMemoryUsed", "maxVertexTextureUnits",
	"appName", "appVersionString", "bundleID", "darkMode", "reduceMotion", "reduceTransparency",
	"differentiateWithoutColor", "isoCountryCode", "isoLanguageCode",
	"osId", "macId", "udid", "iosAdvertisingIdentifier", "iosIdentifierForVendor", "noSuchKey",
}
for _, key in ipairs(fixed) do
	show(key, system.getInfo(key))
end

-- Values of this machine: their kind.
for _, key in ipairs({ "name", "manufacturer", "model", "platformVersion", "architectureInfo", "credits",
	"copyright", "GL_VENDOR", "GL_RENDERER", "GL_VERSION", "GL_SHADING_LANGUAGE_VERSION", "GL_EXTENSIONS" }) do
	local value = system.getInfo(key)
	show(key .. " is a non-empty string", type(value) == "string" and #value > 0)
end
show("maxTextureSize is a whole number of at least 64",
	math.floor(system.getInfo("maxTextureSize")) == system.getInfo("maxTextureSize") and system.getInfo("maxTextureSize") >= 64)
show("gpuSupportsHighPrecisionFragmentShaders is a boolean", type(system.getInfo("gpuSupportsHighPrecisionFragmentShaders")))
local id = system.getInfo("deviceID")
show("deviceID is 32 hexadecimal digits", type(id) == "string" and #id == 32 and id:match("^[0-9a-f]+$") ~= nil)
show("hardwareId is the deviceID", system.getInfo("hardwareId") == id)

-- Keys that are not strings.
show("getInfo(5)", system.getInfo(5))
show("getInfo({})", system.getInfo({}))

-- The read-only system categories answer from the locale.
show("locale identifier", system.getPreference("locale", "identifier"))
show("locale language", system.getPreference("locale", "language"))
show("locale country", system.getPreference("locale", "country"))
show("ui language", system.getPreference("ui", "language"))

-- Event sources of this headless machine: only game controllers can come and go.
for _, source in ipairs({ "orientation", "accelerometer", "gyroscope", "location", "heading", "multitouch",
	"key", "inputDeviceStatus", "mouse", "collision", "noSuchSource" }) do
	show("hasEventSource " .. source, system.hasEventSource(source))
end
system.beginListener("accelerometer")
system.endListener("accelerometer")
system.activate("controllerUserInteraction")
system.deactivate("multitouch")

-- Directory constants: eight distinct light userdata.
local names = { "ResourceDirectory", "DocumentsDirectory", "TemporaryDirectory", "CachesDirectory",
	"SystemCachesDirectory", "PluginsDirectory", "VirtualTexturesDirectory", "ApplicationSupportDirectory" }
local seen, distinct = {}, 0
for _, name in ipairs(names) do
	local constant = system[name]
	if type(constant) == "userdata" and not seen[constant] then
		seen[constant] = true
		distinct = distinct + 1
	end
end
show("distinct directory constants", distinct)

-- Computed fields, and plain fields that shadow them.
show("orientation", system.orientation)
show("launchOrientation", system.launchOrientation)
show("absent key", system.noSuchField)

local t0 = system.getTimer()
show("getTimer is a number", type(t0))

Runtime:addEventListener("orientation", function(event)
	show("orientation event", event.type, system.orientation)
end)
Runtime:addEventListener("enterFrame", function(event)
	if event.frame == 3 then
		show("timer advanced", system.getTimer() > t0)
		system.orientation = "shadowed"
		show("assigned orientation", system.orientation)
	end
end)
