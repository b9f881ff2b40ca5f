REQUIRED = (REQUIRED or 0) + 1
print("T: module one required")
return require("logscene")("one")
