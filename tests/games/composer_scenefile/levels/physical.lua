return require("composer").newScene("levels.physical")
