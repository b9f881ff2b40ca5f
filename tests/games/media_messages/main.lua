-- The media library's sound functions without waiting for sound: warnings,
-- results, the volume's limits and the recorder's keys.
local wav = require("wav")
local TMP = system.TemporaryDirectory
wav.tone("tick.wav", 50, 880)
local notSound = io.open(system.pathForFile("notes.txt", TMP), "w")
notSound:write("these are words, not sound\n")
notSound:close()

media.playSound("missing.wav")
media.playSound("notes.txt", TMP)
print("T: event sounds", media.newEventSound("missing.wav"), media.playEventSound("notes.txt", TMP),
    media.newEventSound(42), media.playEventSound(nil))
local tick = media.newEventSound("tick.wav", TMP)
print("T: event sound", type(tick), media.playEventSound(tick) == tick,
    type(media.playEventSound("tick.wav", TMP, function() end)))

for _, v in ipairs({2, -1, 0.25, "0.5", 1}) do
    media.setSoundVolume(v)
    print("T: volume", v, string.format("%.2f", media.getSoundVolume()))
end

print("T: recorder", media.newRecording("no/such/folder/take.aif"))
local recorder = media.newRecording(system.pathForFile("take.aif", system.DocumentsDirectory))
print("T: keys", type(recorder), type(recorder.startRecording), type(recorder.stopRecording),
    type(recorder.isRecording), type(recorder.getSampleRate), type(recorder.setSampleRate),
    recorder.start, recorder[1])
print("T: idle", recorder:isRecording(), recorder:getSampleRate())
for _, rate in ipairs({22050.7, 8000, "16000", -5}) do
    recorder:setSampleRate(rate)
    print("T: rate", rate, recorder:getSampleRate())
end
print("T: bad key", pcall(function() return recorder[true] end))
print("T: bad self", pcall(recorder.isRecording, {}))
recorder:stopRecording()
print("T: stopped idle", recorder:isRecording())
print("T: no path", type(media.newRecording()))
