return require("tapscene")("b", 160, 240, 320, 480)
