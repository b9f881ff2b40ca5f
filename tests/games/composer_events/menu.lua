return require("logscene")("menu")
