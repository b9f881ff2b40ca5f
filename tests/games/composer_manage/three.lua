REQUIRED = (REQUIRED or 0) + 1
print("T: module three required")
return require("logscene")("three")
