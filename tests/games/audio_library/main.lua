-- The audio library's functions, results and messages, and its "audio" events.
local wav = require("wav")
wav.tone("tone.wav", 300, 440)
wav.tone("blip.wav", 5, 880)
wav.tone("long.wav", 2000, 220)
local T = system.TemporaryDirectory

local tone = audio.loadSound("tone.wav", T)
local again = audio.loadSound("tone.wav", T)
local blip = audio.loadSound("blip.wav", T)
local long = audio.loadStream("long.wav", T, {bufferSize = 4096})
print("T: handles", type(tone), tone == again, type(long), audio.getDuration(tone), audio.getDuration(blip),
    audio.getDuration(long))
print("T: missing", audio.loadSound("missing.wav", T), audio.loadStream("missing.ogg"), audio.loadSound({}))
print("T: fields", audio.totalChannels, audio.freeChannels, audio.usedChannels, audio.reservedChannels,
    audio.supportsSessionProperty)
print("T: unknown field", audio.noSuchField)

local function report(label)
    return function(e)
        print("T: " .. label, e.name, e.phase, e.channel, e.source == audio.getSourceFromChannel(e.channel),
            e.completed, e.handle == tone or e.handle == blip or e.handle == long)
    end
end

local steps = {}
local function nextStep()
    local step = table.remove(steps, 1)
    if step then step() end
end

steps[#steps + 1] = function()
    -- A 5 ms sound still gets its one event; a sound without onComplete sends none.
    local ch, src = audio.play(blip, {onComplete = function(e) report("blip")(e); nextStep() end})
    print("T: play blip", ch, src == audio.getSourceFromChannel(ch), audio.getChannelFromSource(src))
    audio.play(blip, {channel = 5})
end

steps[#steps + 1] = function()
    local ch = audio.play(tone, {channel = 3, loops = -1, onComplete = function(e)
        report("stopped")(e); nextStep()
    end})
    print("T: loop on 3", ch, audio.isChannelPlaying(3), audio.isChannelActive(3), audio.isChannelPaused(3))
    print("T: busy channel", audio.play(blip, {channel = 3, onComplete = report("never")}))
    print("T: counts", audio.countUsedChannels(), audio.countFreeChannels(), audio.usedChannels)
    print("T: pause", audio.pause(3), audio.isChannelPaused(3), audio.pause(3))
    print("T: resume", audio.resume({channel = 3}), audio.isChannelPlaying(3))
    print("T: queries", audio.isChannelPlaying(0), audio.isChannelPlaying(40), audio.isSourcePlaying(0),
        audio.isSourcePlaying(audio.getSourceFromChannel(3)))
    print("T: stop 0", audio.stop(0))
    print("T: stop nil", audio.stop(nil))
    print("T: stop string", audio.stop("3"))
    print("T: stop table", audio.stop({channel = -4}))
    print("T: stop 3", audio.stop(3))
    print("T: stop again", audio.stop(3))
end

steps[#steps + 1] = function()
    audio.play(tone, {channel = 2, loops = -1, onComplete = function(e) report("delayed")(e); nextStep() end})
    print("T: stopWithDelay", audio.stopWithDelay(150, 2), audio.stopWithDelay(150, {channel = 9}),
        audio.stopWithDelay(150, 0), audio.stopWithDelay(150, nil), audio.stopWithDelay(150, "2"))
    print("T: stopWithDelay needs ms", pcall(audio.stopWithDelay))
end

steps[#steps + 1] = function()
    print("T: reserve", audio.reserveChannels(2), audio.reserveChannels(), audio.countUnreservedFreeChannels(),
        audio.findFreeChannel(), audio.findFreeChannel(1) == 1)
    local ch = audio.play(tone, {onComplete = function(e) report("after reserve")(e); nextStep() end})
    print("T: first unreserved", ch)
    audio.reserveChannels(0)
end

steps[#steps + 1] = function()
    print("T: volumes", audio.setVolume(0.5), audio.getVolume(), audio.setVolume(0), audio.getVolume(),
        audio.setVolume(1))
    print("T: channel volume", audio.setVolume(0.25, {channel = 4}), audio.getVolume({channel = 4}),
        audio.setMaxVolume(0.2, {channel = 4}), string.format("%.2f", audio.getMaxVolume({channel = 4})))
    print("T: limits", audio.setMinVolume(0.5, {channel = 6}), audio.getMinVolume({channel = 6}),
        audio.getMaxVolume({channel = 6}), audio.setMaxVolume(1), audio.setMinVolume(0))
    local ch = audio.play(long, {fadein = 100, fadeIn = 50, onComplete = function(e)
        report("faded out")(e); nextStep()
    end})
    print("T: stream on", ch, audio.play(long))
    print("T: fadeOut", audio.fadeOut({channel = ch, time = 100}))
end

steps[#steps + 1] = function()
    print("T: seek", audio.seek(100, tone), audio.rewind(tone), audio.seek(100, long), audio.rewind(long))
    print("T: seek errors", audio.seek(), audio.rewind(1, 2), audio.rewind("x"))
    audio.dispose(again)
    audio.dispose(tone)
    local function failure(...)
        local ok, message = pcall(...)
        return ok, (string.gsub(message, "0x%x+", "ADDRESS"))
    end
    print("T: disposed", failure(audio.dispose, tone))
    print("T: play disposed", failure(audio.play, tone))
    print("T: duration of nothing", failure(audio.getDuration))
    print("T: dispose non-handle", audio.dispose("x"))
    print("T: play non-handle", audio.play("x"))
    print("T: al", al._VERSION, al.PLAYING, al.ILLEGAL_COMMAND == al.INVALID_OPERATION,
        al.GetSource(audio.getSourceFromChannel(1), al.SOURCE_STATE) == al.STOPPED)
    print("T: al errors", pcall(al.Get, al.DISTANCE_MODEL))
    print("T: al source errors", pcall(al.Source, 1, al.ORIENTATION, 0, 0, 0))
    al.Listener(al.ORIENTATION, 0, 0, -1, 0, 1, 0)
    print("T: al orientation", al.GetListener(al.ORIENTATION))
    print("T: al looping", type(al.GetSource(audio.getSourceFromChannel(1), al.LOOPING)), al.GetError())
    print("T: done")
end

nextStep()
