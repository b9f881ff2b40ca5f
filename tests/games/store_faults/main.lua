-- A store file that cannot be read: products report isError, purchases fail
-- as invalid payments and restore fails.
local store = require("store")
local function T(...)
    local t = {}
    for i = 1, select("#", ...) do t[i] = tostring((select(i, ...))) end
    print("T: " .. table.concat(t, "\t"))
end

T("isActive", store.isActive)
store.loadProducts({"gem"})
store.init("sandbox")
T("stopped", store.isActive)
local steps
local function onTransaction(event)
    local t = event.transaction
    T("transaction", t.productIdentifier, t.state, t.errorType, t.errorString, t.identifier, t.receipt)
    timer.performWithDelay(1, function() table.remove(steps, 1)() end)
end
store.init(onTransaction)
steps = {
    function() store.purchase("gem") end,
    function() store.restore() end,
    function() T("done") end,
}
store.loadProducts({}, function() T("empty table loads nothing") end)
store.loadProducts("gem")
store.loadProducts({"gem"}, function(event)
    T("productList", event.isError, #event.products, #event.invalidProducts)
    table.remove(steps, 1)()
end)
