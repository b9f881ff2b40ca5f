-- The sandbox store: products, purchases with each outcome, transaction keys
-- and restore; run 2 restores what run 1 bought.
local store = require("store")
local mime = require("mime")
local json = require("json")
local function T(...)
    local t = {}
    for i = 1, select("#", ...) do t[i] = tostring((select(i, ...))) end
    print("T: " .. table.concat(t, "\t"))
end

local marker = system.pathForFile("run1.txt", system.DocumentsDirectory)
local f = io.open(marker, "r")
local firstRun = f == nil
if f then f:close() end

local steps = {}
local function nextStep()
    local step = table.remove(steps, 1)
    if step then step() end
end

local function receipt(t)
    local r = json.decode(mime.unb64(t.receipt))
    return r.productIdentifier .. " x" .. r.quantity .. (r.transactionIdentifier == t.identifier and " same id" or " other id")
end

local expected = 0
local seen = {}
local function onTransaction(event)
    local t = event.transaction
    T("transaction", event.name, t.productIdentifier, t.state, t.errorType, t.errorString,
      "later frame", system.getTimer() > steps.calledAt)
    seen[#seen + 1] = t
    if t.state == "purchased" then
        T("  receipt", receipt(t), "date", t.date:match("^%d%d%d%d%-%d%d%-%d%d %d%d:%d%d:%d%d %+0000$") ~= nil,
          "signature", t.signature, "original", t.originalIdentifier, "unknown key", t.nothing)
        if t.productIdentifier == "gem" then
            local out = io.open(marker, "w")
            out:write(t.identifier)
            out:close()
        end
    elseif t.state == "restored" then
        local saved = io.open(marker, "r")
        local id = saved and saved:read("*a")
        if saved then saved:close() end
        T("  restored", "original id", t.originalIdentifier == id, "new id", t.identifier ~= id,
          "original date", t.originalDate ~= nil, "original receipt", t.originalReceipt == t.receipt)
    end
    store.finishTransaction(t)
    expected = expected - 1
    if expected == 0 then timer.performWithDelay(1, nextStep) end
end

local function call(count, f)
    return function()
        expected = count
        steps.calledAt = system.getTimer()
        f()
    end
end

if not firstRun then
    store.init(onTransaction)
    steps = {call(1, store.restore)}
    nextStep()
    return
end

T("target", store.target, system.getInfo("targetAppStore"), "available", store.availableStores.sandbox, store.availableStores.apple)
T("isActive before init", store.isActive)
store.init("apple", onTransaction)
T("isActive after apple", store.isActive)
store.init(onTransaction)
T("isActive", store.isActive, store.canMakePurchases, store.canLoadProducts)

local function onProducts(event)
    T("productList", event.name, "later frame", system.getTimer() > steps.calledAt, "isError", event.isError)
    for _, p in ipairs(event.products) do
        T("  product", p.productIdentifier, p.title, p.description, p.price, p.localizedPrice, p.priceLocale,
          p.priceCurrencyCode)
    end
    T("  invalid", table.concat(event.invalidProducts, ","))
    timer.performWithDelay(1, nextStep)
end

steps = {
    function()
        steps.calledAt = system.getTimer()
        store.loadProducts({"gem", "coins", "yen", "gone", 42, {}, "gem"}, onProducts)
    end,
    function()
        steps.calledAt = system.getTimer()
        store.loadProducts({"gone", "missing"}, onProducts)
    end,
    call(2, function() store.purchase({"coins", {productIdentifier = "coins"}, "gem", true}) end),
    call(4, function() store.purchase({"cancel", "fail", "forbidden", "later", "unknown"}) end),
    call(1, function()
        T("purchase number", pcall(store.purchase, 5))
        T("finishTransaction", pcall(store.finishTransaction, {}))
        store.purchase("yen")
    end),
    function()
        -- A store stopped by init without a listener keeps its transactions
        -- until it is started again.
        store.init("sandbox")
        store.purchase("yen")
        timer.performWithDelay(3, function()
            T("while stopped", #seen)
            expected = 1
            steps.calledAt = system.getTimer()
            store.init(onTransaction)
        end)
    end,
    call(1, store.restore),
    function() T("done", #seen) end,
}
nextStep()
