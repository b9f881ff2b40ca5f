// The platform's own modal user interface, drawn by the engine over the scene
// (in a window and headless alike): native alerts (a panel with a title, a
// message and up to five buttons) and the full-screen activity indicator.
//
// One alert is open at a time. An alert ends once: answered by a button
// (action "clicked"), or cancelled by native.cancelAlert (action
// "cancelled", reported at the start of the next frame). The script-error
// alert has one button "OK" and no listener; answering it calls the
// script-error handler instead.
//
// Layout and hit tests are in surface pixels; one point is pointScale pixels.
#pragma once

#include "Vex_Rect.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vex {

class LinuxDialogPainter;
class LuaResource;

class LinuxDialogs {
public:
    enum { kMaxButtons = 5 };

    struct Layout {
        Rect panel;
        Rect title;
        Rect message;
        std::vector<Rect> buttons;
        bool stacked = false;  // buttons one under the other
        float textWidth = 0;   // title and message wrap at this width
    };

    LinuxDialogs();
    ~LinuxDialogs();

    LinuxDialogs(const LinuxDialogs&) = delete;
    LinuxDialogs& operator=(const LinuxDialogs&) = delete;

    // Opens an alert (the first kMaxButtons labels) that takes listener (may
    // be null); null, deleting listener, while another alert is open. The
    // alert is printed on the console.
    void* ShowAlert(const char* title, const char* message, const std::vector<std::string>& labels,
                    LuaResource* listener);
    // The script-error alert: kind as title, the message, one button "OK".
    // Replaces nothing: false while another alert is open.
    bool ShowScriptErrorAlert(const char* kind, const char* message);
    // Closes the open alert when handle is it; its listener gets (index,
    // cancelled) at the next DeliverPending. Any other handle is ignored.
    void CancelAlert(void* handle, int index);
    // Answers the open alert with its button index (0-based): the listener
    // gets (index, clicked) at once. False without an alert or such a button.
    bool Answer(int index);

    void SetActivityIndicator(bool visible);
    bool IsActivityIndicatorVisible() const { return fIndicatorVisible; }
    bool IsAlertOpen() const { return fAlert != nullptr; }
    bool IsScriptErrorAlertOpen() const;
    // Touches and clicks go to the dialogs, not to the game.
    bool IsModal() const { return fAlert || fIndicatorVisible; }
    // The open alert's labels (empty without one).
    std::vector<std::string> GetLabels() const;

    // Completions of cancelled alerts, in order.
    void DeliverPending();
    // Called with the message when the script-error alert's "OK" is answered.
    void SetScriptErrorHandler(std::function<void(const std::string&)> handler) { fScriptErrorHandler = handler; }

    void SetPointScale(float scale) { fPointScale = scale > 0 ? scale : 1.0f; }
    // The open alert's layout for a surface of width x height pixels; the
    // text sizes come from measure(text, bold, pointSize, wrapWidth) -> (w, h).
    using Measure = std::function<void(const std::string&, bool, float, float, float&, float&)>;
    Layout ComputeLayout(int width, int height, const Measure& measure) const;
    // The open alert's layout as drawn on a surface of width x height pixels.
    Layout CurrentLayout(int width, int height) { return ComputeLayout(width, height, DefaultMeasure()); }
    // The button under a pointer at (x, y) of a surface of that size, or -1.
    int ButtonAt(double x, double y, int width, int height);

    // Draws what shows onto the current framebuffer (GL state restored).
    void Paint(int width, int height);

    // Font sizes in points.
    static constexpr float kTitleSize = 17.0f;
    static constexpr float kMessageSize = 13.0f;
    static constexpr float kButtonSize = 17.0f;

private:
    struct Alert {
        unsigned long id = 0;
        std::string title;
        std::string message;
        std::vector<std::string> labels;
        std::unique_ptr<LuaResource> listener;
        bool scriptError = false;
    };
    struct Completion {
        std::unique_ptr<LuaResource> listener;
        int index = 0;
    };

    // Opens an alert unless one is open (the handle, or null).
    void* Open(const char* title, const char* message, const std::vector<std::string>& labels,
               std::unique_ptr<LuaResource> listener, bool scriptError);
    Measure DefaultMeasure() const;
    void Print(const Alert& alert) const;

    std::unique_ptr<Alert> fAlert;
    std::vector<Completion> fPending;
    std::function<void(const std::string&)> fScriptErrorHandler;
    unsigned long fNextId;
    bool fIndicatorVisible;
    float fPointScale;
    std::unique_ptr<LinuxDialogPainter> fPainter;
};

} // namespace Vex
