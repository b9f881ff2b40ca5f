-- A notifications plug-in whose scheduling fails.
return {
    scheduleNotification = function(seconds)
        error("no scheduler for " .. tostring(seconds))
    end,
}
