error("broken scene module")
