print("T: config runs, Runtime is " .. type(Runtime))
application = {
    content = { width = 320, height = 480 },
}
