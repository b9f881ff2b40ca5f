-- The frames of widget_theme_android_holo_dark.png (drawn by tools/widget-themes.py).
return require("widget_theme_frames")()
