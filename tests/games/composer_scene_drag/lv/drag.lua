return require("composer").newScene("lv.drag")
