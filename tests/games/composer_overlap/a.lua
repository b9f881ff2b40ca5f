return require("tapscene")("a", 160, 240, 320, 480)
