-- "strict" runs the enterFrame loop with exitOnError set.
application = {
    content = { width = 320, height = 480, exitOnError = os.getenv("SIGNAL_MODE") == "strict" },
}
