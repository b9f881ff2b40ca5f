-- transition-v1: the earlier transition library's name, kept for games that
-- ask for it; the same functions as "transition".
return require("transition")
