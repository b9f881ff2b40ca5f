-- Controllers of the events file: connection states, key and axis events with
-- their device and descriptors, one userdata per device in events and in
-- system.getInputDevices, getAxes, dropped assignments and wrong arguments.
local frame = 0
Runtime:addEventListener("enterFrame", function() frame = frame + 1 end)

local function T(...) print("T: " .. string.format(...)) end
local s = tostring

T("devices in the main chunk: %d", #system.getInputDevices())

-- The first userdata seen for each descriptor.
local objects = {}
local function check(device, where)
	local first = objects[device.descriptor]
	if first == nil then
		objects[device.descriptor] = device
	elseif not rawequal(first, device) then
		T("%s: another userdata for %s", where, device.descriptor)
	end
end

Runtime:addEventListener("inputDeviceStatus", function(e)
	local d = e.device
	check(d, "status")
	T("frame %d status %s changed=%s reconfigured=%s state=%s connected=%s player=%s name=%s", frame,
		d.descriptor, s(e.connectionStateChanged), s(e.reconfigured), d.connectionState, s(d.isConnected),
		s(d.playerNumber), s(d.displayName))
end)

Runtime:addEventListener("key", function(e)
	if e.device then check(e.device, "key") end
	T("frame %d key %s %s code=%d descriptor=%s device=%s modifiers=%s%s%s%s", frame, e.keyName, e.phase,
		e.nativeKeyCode, e.descriptor, e.device and e.device.descriptor or "none", s(e.isShiftDown),
		s(e.isAltDown), s(e.isCtrlDown), s(e.isCommandDown))
end)

Runtime:addEventListener("axis", function(e)
	check(e.device, "axis")
	T("frame %d axis %s number=%d type=%s raw=%.4f normalized=%.4f range=%g..%g accuracy=%g", frame,
		e.axis.descriptor, e.axis.number, e.axis.type, e.rawValue, e.normalizedValue, e.axis.minValue,
		e.axis.maxValue, e.axis.accuracy)
end)

local function list(label)
	local names = {}
	for _, d in ipairs(system.getInputDevices()) do
		check(d, "getInputDevices")
		names[#names + 1] = d.descriptor .. " (" .. s(d.displayName) .. ")"
	end
	T("%s: %s", label, table.concat(names, ", "))
end

Runtime:addEventListener("enterFrame", function()
	if frame == 4 then
		local d = system.getInputDevices()[1]
		T("type=%s product=%s driver=%s profile=%s permanentId=%s canVibrate=%s player=%s", d.type,
			s(d.productName), s(d.driver), s(d.MFiProfile), s(d.permanentId), s(d.canVibrate), s(d.playerNumber))
		local axes = {}
		for _, a in ipairs(d:getAxes()) do axes[#axes + 1] = a.number .. "=" .. a.type end
		T("axes %s", table.concat(axes, " "))
		d.descriptor = "changed"
		d.playerNumber = 7
		d.somethingNew = 5
		T("after assignments: %s %s %s", d.descriptor, s(d.playerNumber), s(d.somethingNew))
		T("vibrate returns %d values, a new function on each read: %s", select("#", d:vibrate()),
			s(d.vibrate ~= d.vibrate))
		T("unknown key %s, empty key %s", s(d.noSuchKey), s(d[""]))
		T("getAxes on a table: %s", select(2, pcall(d.getAxes, {})))
		T("vibrate on a string: %s", select(2, pcall(d.vibrate, "pad")))
		T("a table as key: %s", select(2, pcall(function() return d[{}] end)):match("bad argument.*"))
	elseif frame == 9 or frame == 12 then
		list("connected at frame " .. frame)
	end
end)
