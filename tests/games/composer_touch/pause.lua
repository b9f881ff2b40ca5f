return require("tapscene")("pause", 160, 240, 100, 100)
