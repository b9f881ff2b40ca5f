-- A shop over the sandbox store (run with --store store.json): product rows
-- with their localised prices, a buy button each, restore, and the state of
-- every transaction.
local store = require("store")

display.newText("Shop (" .. store.target .. ")", 160, 30, native.systemFontBold, 22)
local status = display.newText("", 160, 440, native.systemFont, 14)
local coins = 0
local owned = {}

local function say(text)
    status.text = text
    print("Shop: " .. text)
end

local function onTransaction(event)
    local t = event.transaction
    if t.state == "purchased" or t.state == "restored" then
        if t.productIdentifier == "coins" then coins = coins + 100 else owned[t.productIdentifier] = true end
    end
    say(t.state .. " " .. tostring(t.productIdentifier) .. (t.errorType ~= "none" and (" (" .. t.errorType .. ")") or "")
        .. ", coins " .. coins)
    store.finishTransaction(t)
end

local function button(label, x, y, action)
    local r = display.newRoundedRect(x, y, 120, 36, 8)
    r:setFillColor(0.2, 0.4, 0.8)
    display.newText(label, x, y, native.systemFont, 16)
    r:addEventListener("tap", function() action() return true end)
end

if store.target == "none" then
    -- Without --store there is no store to talk to: say so instead of waiting.
    display.newText({ text = "No store is present.\n\nStart the shop with a sandbox store:\n"
        .. "playshell --store samples/shop/store.json samples/shop", x = 160, y = 220, width = 280,
        font = native.systemFont, fontSize = 14, align = "center" })
    say("no store present")
    return
end

store.init(onTransaction)
say("loading products")
store.loadProducts({"gem", "coins", "crown"}, function(event)
    for i, p in ipairs(event.products) do
        local y = 60 + i * 70
        display.newText(p.title .. "  " .. p.localizedPrice, 100, y, native.systemFont, 16)
        display.newText(p.description, 100, y + 20, native.systemFont, 12)
        button("Buy", 250, y + 10, function() store.purchase(p.productIdentifier) end)
    end
    button("Restore", 160, 360, function() store.restore() end)
    say("Shop ready: " .. #event.products .. " products")
end)
