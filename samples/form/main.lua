-- A sign-up form: two text fields and a text box, a help page from the game's
-- folder in a web view (a note where no web view can be made, as when
-- running headless), and an alert on submit. Enter in the name field moves
-- on to the email field.
display.setDefault("background", 0.93, 0.94, 0.97)

local title = display.newText("Sign up", 160, 28, native.systemFontBold, 24)
title:setFillColor(0.1, 0.2, 0.4)
local status = display.newText("", 160, 338, native.systemFont, 12)
status:setFillColor(0.3, 0.3, 0.3)

local function say(text)
    status.text = text
    print("Form: " .. text)
end

local name = native.newTextField(160, 78, 260, 36)
name.placeholder = "Name"
name.size = 16
local email = native.newTextField(160, 126, 260, 36)
email.placeholder = "Email"
email.size = 16
email.inputType = "email"
local about = native.newTextBox(160, 212, 260, 100)
about.placeholder = "About you"
about.size = 14
about.isEditable = true

name:addEventListener("userInput", function(event)
    if event.phase == "submitted" then
        native.setKeyboardFocus(email)
    end
end)

local function lines(text)
    local n = 0
    for _ in (text .. "\n"):gmatch("[^\n]*\n") do n = n + 1 end
    return text == "" and 0 or n
end

local function submit()
    native.setKeyboardFocus(nil)
    local who, address = name.text, email.text
    if who == "" or not address:find(".@.") then
        say("name or email missing")
        native.showAlert("Almost there", "Please give your name and an email address.", {"OK"})
        return
    end
    say(("signed up %s <%s>, %d lines about"):format(who, address, lines(about.text)))
    native.showAlert("Welcome, " .. who, "We will write to " .. address .. ".", {"OK"}, function(event)
        if event.action == "clicked" then
            say("alert closed, signed up " .. who)
        end
    end)
end

local button = display.newRoundedRect(160, 292, 150, 40, 10)
button:setFillColor(0.15, 0.45, 0.85)
display.newText("Sign up", 160, 292, native.systemFontBold, 18)
button:addEventListener("tap", function()
    submit()
    return true
end)

-- Help: the page in a web view, or a note in its place.
local helpX, helpY, helpW, helpH = 160, 410, 290, 120
local web = native.newWebView(helpX, helpY, helpW, helpH)
if web then
    web:request("help.html", system.ResourceDirectory)
    say("ready, help in a web view")
else
    local frame = display.newRoundedRect(helpX, helpY, helpW, helpH, 8)
    frame:setFillColor(1, 1, 1)
    frame:setStrokeColor(0.7, 0.7, 0.75)
    frame.strokeWidth = 1
    local note = display.newText({
        text = "Help: a web view shows help.html here when playshell has a window.\n\n"
            .. "Name: how other players see you. Email: where we write; it needs an @.",
        x = helpX, y = helpY, width = helpW - 20, font = native.systemFont, fontSize = 12, align = "left"})
    note:setFillColor(0.25, 0.25, 0.3)
    say("ready, help note (no web view here)")
end
