-- Without a photo library the pickers show nothing and send no event.
local function T(...)
    local t = {}
    for i = 1, select("#", ...) do t[i] = tostring((select(i, ...))) end
    print("T: " .. table.concat(t, "\t"))
end
local heard = 0
local function listener() heard = heard + 1 end
T("hasSource", media.hasSource(media.PhotoLibrary))
media.selectPhoto({listener = listener})
media.show(media.SavedPhotosAlbum, listener)
media.selectVideo({listener = listener})
media.captureVideo({listener = listener, preferredQuality = "ultra"})
timer.performWithDelay(3, function() T("events", heard) end)
