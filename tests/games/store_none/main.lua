-- Without a store provider every function returns without effect and every
-- library key answers false with the platform warning.
local store = require("store")
local function T(...)
    local t = {}
    for i = 1, select("#", ...) do t[i] = tostring((select(i, ...))) end
    print("T: " .. table.concat(t, "\t"))
end

T("global", store == _G.store, getmetatable(store) == LuaLibStore)
T("target", store.target)
T("availableStores", next(store.availableStores))
T("isActive", store.isActive)
T("canMakePurchases", store.canMakePurchases)
T("canLoadProducts", store.canLoadProducts)
T("other key", store.nothing)
local heard = 0
local function listener() heard = heard + 1 end
store.init(listener)
store.init("sandbox", listener)
store.loadProducts({"a"}, listener)
store.purchase({"a"})
store.purchase(5)
store.restore()
T("finishTransaction", pcall(store.finishTransaction, "x"))
timer.performWithDelay(1, function() T("events", heard) end)
T("targetAppStore", system.getInfo("targetAppStore"))
