-- Launch analytics: none are sent.
TavrinLaunchAnalytics = {
	launchAnalytics = function()
		return "none"
	end,
}

return TavrinLaunchAnalytics
