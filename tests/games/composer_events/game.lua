return require("logscene")("game")
