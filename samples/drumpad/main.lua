-- A sound board: eight drum pads synthesised here into WAV files in the
-- temporary directory, played by taps or the keys 1 to 8; each pad stays lit
-- until its sound's "audio" event. A streamed bass loop fades in and out
-- (the Bass button or "b"), "-" and "+" set the master volume, and the status
-- line shows the volume and the free channels. Rec (or "r") records three
-- seconds from the microphone and plays them back as the background sound;
-- Tick (or "t") starts and stops a metronome, an event sound twice a second.
local wav = require("wav")

local RATE = 22050
local TMP = system.TemporaryDirectory
math.randomseed(7)

local function noise()
    return math.random() * 2 - 1
end

-- Each pad: a name, a length in seconds and its wave as a function of time.
local pads = {
    {"Kick", 0.45, function(t)
        local phase = 2 * math.pi * (50 * t + 100 * (1 - math.exp(-30 * t)) / 30)
        return 0.9 * math.sin(phase) * math.exp(-8 * t)
    end},
    {"Snare", 0.3, function(t)
        return (0.55 * noise() + 0.45 * math.sin(2 * math.pi * 180 * t)) * math.exp(-18 * t)
    end},
    {"Hat", 0.08, function(t)
        return 0.5 * noise() * math.exp(-50 * t)
    end},
    {"Open hat", 0.4, function(t)
        return 0.4 * noise() * math.exp(-7 * t)
    end},
    {"Clap", 0.25, function(t)
        local burst = (t % 0.011) < 0.004 and t < 0.035 and 1 or 0
        return 0.6 * noise() * (burst + math.exp(-14 * t) * 0.6)
    end},
    {"Low tom", 0.5, function(t)
        return 0.8 * math.sin(2 * math.pi * (95 * t + 40 * (1 - math.exp(-10 * t)) / 10)) * math.exp(-6 * t)
    end},
    {"High tom", 0.4, function(t)
        return 0.8 * math.sin(2 * math.pi * (170 * t + 60 * (1 - math.exp(-10 * t)) / 10)) * math.exp(-7 * t)
    end},
    {"Cowbell", 0.35, function(t)
        local sq = function(f) return math.sin(2 * math.pi * f * t) > 0 and 1 or -1 end
        return 0.22 * (sq(540) + sq(800)) * math.exp(-9 * t)
    end},
}

for i, pad in ipairs(pads) do
    local name, seconds, f = pad[1], pad[2], pad[3]
    local file = "pad" .. i .. ".wav"
    wav.write(system.pathForFile(file, TMP), RATE, math.floor(seconds * RATE), function(n) return 0.7 * f(n / RATE) end)
    pad.sound = audio.loadSound(file, TMP)
end

-- Two bars of bass, 2 seconds, streamed from its file.
local notes = {55, 55, 65.41, 49}
wav.write(system.pathForFile("bass.wav", TMP), RATE, 2 * RATE, function(n)
    local t = n / RATE
    local k = math.floor(t / 0.5)
    local local_t = t - k * 0.5
    local f = notes[k + 1]
    local env = math.min(1, local_t * 80) * math.exp(-2.5 * local_t)
    return 0.55 * env * (math.sin(2 * math.pi * f * t) + 0.35 * math.sin(4 * math.pi * f * t))
end)
local bass = audio.loadStream("bass.wav", TMP)

-- The board
local W, H = display.contentWidth, display.contentHeight
display.setDefault("background", 0.08, 0.08, 0.12)
local title = display.newText("Drum pad", W / 2, 28, native.systemFontBold, 22)
title:setFillColor(0.9, 0.9, 1)

local colours = {
    {0.9, 0.3, 0.3}, {0.95, 0.6, 0.2}, {0.9, 0.85, 0.3}, {0.5, 0.85, 0.3},
    {0.3, 0.8, 0.75}, {0.3, 0.55, 0.95}, {0.6, 0.4, 0.95}, {0.9, 0.4, 0.75},
}

local function light(pad)
    local c = colours[pad.index]
    if pad.playing > 0 then
        pad.rect:setFillColor(c[1], c[2], c[3])
    else
        pad.rect:setFillColor(c[1] * 0.3, c[2] * 0.3, c[3] * 0.3)
    end
end

local function hit(pad)
    local channel = audio.play(pad.sound, {onComplete = function()
        pad.playing = pad.playing - 1
        light(pad)
    end})
    if channel > 0 then
        pad.playing = pad.playing + 1
        light(pad)
    end
end

for i, pad in ipairs(pads) do
    local col, row = (i - 1) % 2, math.floor((i - 1) / 2)
    pad.index = i
    pad.playing = 0
    pad.rect = display.newRoundedRect(W / 2 - 74 + col * 148, 100 + row * 82, 136, 70, 12)
    pad.label = display.newText(i .. "  " .. pad[1], pad.rect.x, pad.rect.y, native.systemFont, 16)
    light(pad)
    pad.rect:addEventListener("touch", function(event)
        if event.phase == "began" then
            hit(pad)
        end
        return true
    end)
end

-- Bass, volume and the status line
local bassChannel = 0
local bassButton = display.newRoundedRect(60, 420, 96, 44, 10)
local bassLabel = display.newText("Bass", 60, 420, native.systemFont, 16)
local minus = display.newRoundedRect(170, 420, 50, 44, 10)
display.newText("-", 170, 420, native.systemFontBold, 22)
local plus = display.newRoundedRect(240, 420, 50, 44, 10)
display.newText("+", 240, 420, native.systemFontBold, 22)
for _, b in ipairs({bassButton, minus, plus}) do
    b:setFillColor(0.25, 0.25, 0.32)
end
local status = display.newText("", W / 2, 462, native.systemFont, 13)
status:setFillColor(0.75, 0.75, 0.85)

local function toggleBass()
    if bassChannel > 0 then
        audio.fadeOut({channel = bassChannel, time = 600})
        bassChannel = 0
        bassButton:setFillColor(0.25, 0.25, 0.32)
    else
        bassChannel = audio.play(bass, {loops = -1, fadeIn = 600})
        if bassChannel > 0 then
            bassButton:setFillColor(0.2, 0.5, 0.3)
        end
    end
end

local volume = 1
local function setVolume(v)
    volume = math.max(0, math.min(1, v))
    audio.setVolume(volume)
end

-- The metronome and the recorder, below.
local toggleMetronome, record
local recordNote = ""

bassButton:addEventListener("tap", function() toggleBass() return true end)
minus:addEventListener("tap", function() setVolume(volume - 0.1) return true end)
plus:addEventListener("tap", function() setVolume(volume + 0.1) return true end)

Runtime:addEventListener("key", function(event)
    if event.phase ~= "down" then
        return false
    end
    local n = tonumber(event.keyName)
    if n and pads[n] then
        hit(pads[n])
    elseif event.keyName == "b" then
        toggleBass()
    elseif event.keyName == "-" then
        setVolume(volume - 0.1)
    elseif event.keyName == "=" or event.keyName == "+" then
        setVolume(volume + 0.1)
    elseif event.keyName == "t" then
        toggleMetronome()
    elseif event.keyName == "r" then
        record()
    end
    return true
end)

Runtime:addEventListener("enterFrame", function()
    status.text = string.format("Volume %d%%   Free channels %d   %s", math.floor(volume * 100 + 0.5),
        audio.freeChannels, recordNote)
end)

-- The metronome and the recorder (the media library's sounds)
wav.write(system.pathForFile("tick.wav", TMP), RATE, math.floor(0.03 * RATE), function(n)
    return 0.6 * math.sin(2 * math.pi * 1760 * n / RATE) * math.exp(-120 * n / RATE)
end)
local tick = media.newEventSound("tick.wav", TMP)
local metronome
local tickButton = display.newRoundedRect(36, 28, 56, 30, 8)
display.newText("Tick", 36, 28, native.systemFont, 14)
local recButton = display.newRoundedRect(284, 28, 56, 30, 8)
display.newText("Rec", 284, 28, native.systemFont, 14)
tickButton:setFillColor(0.25, 0.25, 0.32)
recButton:setFillColor(0.25, 0.25, 0.32)

function toggleMetronome()
    if metronome then
        timer.cancel(metronome)
        metronome = nil
        tickButton:setFillColor(0.25, 0.25, 0.32)
    else
        media.playEventSound(tick)
        metronome = timer.performWithDelay(500, function() media.playEventSound(tick) end, 0)
        tickButton:setFillColor(0.2, 0.5, 0.3)
    end
end

local TAKE = "take.aif"
local recorder = media.newRecording(system.pathForFile(TAKE, TMP))

function record()
    if recorder:isRecording() or recordNote == "Recording" then
        return
    end
    os.remove(system.pathForFile(TAKE, TMP))
    recorder:startRecording()
    recordNote = "Recording"
    recButton:setFillColor(0.7, 0.2, 0.2)
    timer.performWithDelay(3000, function()
        recorder:stopRecording()
        recButton:setFillColor(0.25, 0.25, 0.32)
        local take = io.open(system.pathForFile(TAKE, TMP))
        if take then
            take:close()
            recordNote = "Playing the take"
            media.playSound(TAKE, TMP, function() recordNote = "" end)
        else
            recordNote = "No microphone"
        end
    end)
end

tickButton:addEventListener("tap", function() toggleMetronome() return true end)
recButton:addEventListener("tap", function() record() return true end)
print("Drumpad ready")
