return require("tapscene")("menu", 160, 240, 100, 100)
