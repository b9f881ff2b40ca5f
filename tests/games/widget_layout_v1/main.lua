require("widget_layout")
