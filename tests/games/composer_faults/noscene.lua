local scene = require("composer").newScene()
