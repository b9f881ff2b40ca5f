application = {
    content = { scale = "adaptive" },
}
