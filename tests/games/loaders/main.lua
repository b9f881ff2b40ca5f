print("T: dofile gives " .. select("#", dofile("other.lua")) .. " values")
print("T: loadfile gives " .. select("#", loadfile("other.lua")) .. " values")
print("T: load gives " .. select("#", load(function() return nil end)) .. " values")
print("T: loadstring is a " .. type(loadstring))
