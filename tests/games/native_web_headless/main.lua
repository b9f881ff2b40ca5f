-- Headless there is no web engine: no web view, no popup, and the popup's
-- argument errors are logged without raising.
print("T: web view " .. tostring((native.newWebView(0, 0, 100, 100))))
print("T: cancel before " .. tostring(native.cancelWebPopup()))
native.showWebPopup("http://127.0.0.1:9/")
print("T: cancel after show " .. tostring(native.cancelWebPopup()))
native.showWebPopup(0, 0, 100, -1, "http://127.0.0.1:9/")
native.showWebPopup(0, 0, 0, 10, "http://127.0.0.1:9/")
native.showWebPopup(10, 10, 100, 100, {})
native.showWebPopup()
print("T: cancel at the end " .. tostring(native.cancelWebPopup()))
