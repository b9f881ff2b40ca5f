return require("tapscene")("home", 160, 240, 320, 480)
