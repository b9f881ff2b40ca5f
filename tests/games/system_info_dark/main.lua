local show = require("show")
-- The desktop asks for the dark theme and no animations.
show("darkMode", system.getInfo("darkMode"))
show("reduceMotion", system.getInfo("reduceMotion"))
show("appName", system.getInfo("appName"))
-- Without a locale in the environment the platform answers en_US.
show("locale country", system.getPreference("locale", "country"))
