-- Status listeners for an IPv4 address, an IPv6 address and a host name: the
-- first "networkStatus" event within 5 seconds (plus a second of slack for a
-- busy machine) with the address as given, a replaced listener that hears
-- nothing, and a removed one that hears nothing.
local started = system.getTimer()
local results = require("results")
local heard = {}

-- Each listener is waited for until it hears its first event.
local function listener(label)
	results.expect()
	return function(e)
		if heard[label] then return end
		heard[label] = true
		results.add(string.format("T: %s name=%s address=%s reachable=%s wifi=%s cellular=%s required=%s onDemand=%s intervention=%s within5s=%s",
			label, e.name, e.address, tostring(e.isReachable), tostring(e.isReachableViaWiFi),
			tostring(e.isReachableViaCellular), tostring(e.isConnectionRequired), tostring(e.isConnectionOnDemand),
			tostring(e.isInteractionRequired), tostring(system.getTimer() - started < 6000)))
		results.finish()
	end
end

network.setStatusListener("127.0.0.1", function() print("T: the replaced listener heard an event") end)
network.setStatusListener("127.0.0.1", listener("ipv4"))
network.setStatusListener("::1", listener("ipv6"))
local byName = listener("name")
network.setStatusListener("localhost", { networkStatus = function(self, e) byName(e) end })
network.setStatusListener("192.0.2.1", function() print("T: the removed listener heard an event") end)
network.setStatusListener("192.0.2.1", nil)
network.setStatusListener("never.listened.invalid", nil)
