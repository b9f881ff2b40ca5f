REQUIRED = (REQUIRED or 0) + 1
print("T: module two required")
return require("logscene")("two")
