return { greeting = "hello from a.b" }
