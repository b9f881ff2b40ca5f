-- The frames of widget_theme_ios.png (drawn by tools/widget-themes.py).
return require("widget_theme_frames")()
