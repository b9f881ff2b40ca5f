/*
 * Holds at most one modal alert in fAlert, lays it out for a surface size, hit-tests it and paints
 * it, along with a full-screen spinner. An alert enters through Open and leaves through Answer or
 * CancelAlert, which both move it out of fAlert first; Answer then reports at once, while
 * CancelAlert queues the listener in fPending for DeliverPending. ButtonAt and Paint both take
 * their geometry from ComputeLayout by way of CurrentLayout, so hits match what is drawn as long
 * as width, height and point scale are the same.
 */
#include "Vex_LinuxDialogs.h"

#include "Vex_LinuxDialogPainter.h"

#include "Vex_Console.h"
#include "Vex_LuaLibNative.h"
#include "Vex_LuaResource.h"

#include <algorithm>
#include <cmath>

namespace Vex {

LinuxDialogs::LinuxDialogs() : fNextId(0), fIndicatorVisible(false), fPointScale(1.0f) {}

// Defined here because the unique_ptr members need the complete LinuxDialogPainter and LuaResource
// types to delete them, and the header only declares those names.
LinuxDialogs::~LinuxDialogs() = default;

void LinuxDialogs::Print(const Alert& alert) const
{
    std::string buttons;
    for (size_t i = 0; i < alert.labels.size(); ++i) {
        buttons += " [" + std::to_string(i + 1) + "] " + alert.labels[i];
    }
    Vex_Printf("Alert: %s: %s%s", alert.title.c_str(), alert.message.c_str(), buttons.c_str());
}

void* LinuxDialogs::Open(const char* title, const char* message, const std::vector<std::string>& labels,
                         std::unique_ptr<LuaResource> listener, bool scriptError)
{
    // The listener is held by the by-value parameter, so refusing the alert deletes it on return.
    if (fAlert) {
        return nullptr;
    }
    fAlert.reset(new Alert());
    // Counting up before use makes the first id 1, so a handle is not confused with the null that
    // reports a refusal.
    fAlert->id = ++fNextId;
    fAlert->title = title ? title : "";
    fAlert->message = message ? message : "";
    fAlert->labels.assign(labels.begin(), labels.begin() + std::min<size_t>(labels.size(), kMaxButtons));
    fAlert->listener = std::move(listener);
    fAlert->scriptError = scriptError;
    Print(*fAlert);
    return reinterpret_cast<void*>(fAlert->id);
}

void* LinuxDialogs::ShowAlert(const char* title, const char* message, const std::vector<std::string>& labels,
                              LuaResource* listener)
{
    return Open(title, message, labels, std::unique_ptr<LuaResource>(listener), false);
}

bool LinuxDialogs::ShowScriptErrorAlert(const char* kind, const char* message)
{
    return Open(kind, message, std::vector<std::string>(1, "OK"), nullptr, true) != nullptr;
}

bool LinuxDialogs::IsScriptErrorAlertOpen() const
{
    return fAlert && fAlert->scriptError;
}

std::vector<std::string> LinuxDialogs::GetLabels() const
{
    return fAlert ? fAlert->labels : std::vector<std::string>();
}

void LinuxDialogs::CancelAlert(void* handle, int index)
{
    // The handle is the alert's id cast to a pointer and is not dereferenced. A handle kept from
    // an earlier alert fails this comparison even when a newer alert is open.
    if (!fAlert || reinterpret_cast<unsigned long>(handle) != fAlert->id) {
        return;
    }
    std::unique_ptr<Alert> alert = std::move(fAlert);
    // An alert without a listener simply closes. The index is passed on as given, without the
    // range check that Answer makes.
    if (alert->listener) {
        Completion completion;
        completion.listener = std::move(alert->listener);
        completion.index = index;
        fPending.push_back(std::move(completion));
    }
}

bool LinuxDialogs::Answer(int index)
{
    if (!fAlert || index < 0 || index >= (int)fAlert->labels.size()) {
        return false;
    }
    // Emptying fAlert before the callback lets the handler or listener open a new alert, which
    // Open would otherwise refuse. The local keeps the message and listener alive until the
    // callback returns.
    std::unique_ptr<Alert> alert = std::move(fAlert);
    if (alert->scriptError) {
        if (fScriptErrorHandler) {
            fScriptErrorHandler(alert->message);
        }
        return true;
    }
    if (alert->listener) {
        LuaLibNative::OnAlertComplete(alert->listener.get(), index, false);
    }
    return true;
}

void LinuxDialogs::DeliverPending()
{
    std::vector<Completion> pending;
    // Swapping first means a completion queued by one of these callbacks lands in the emptied
    // fPending and waits for the next call, rather than growing the vector being walked.
    pending.swap(fPending);
    for (Completion& completion : pending) {
        LuaLibNative::OnAlertComplete(completion.listener.get(), completion.index, true);
    }
}

void LinuxDialogs::SetActivityIndicator(bool visible)
{
    fIndicatorVisible = visible;
}

LinuxDialogs::Measure LinuxDialogs::DefaultMeasure() const
{
    // The function captures this, so it must not outlive the object. The painter is made on first
    // measurement, which allows layouts and hit tests before anything has been painted.
    return [this](const std::string& text, bool bold, float size, float wrap, float& w, float& h) {
        if (!fPainter) {
            const_cast<LinuxDialogs*>(this)->fPainter.reset(new LinuxDialogPainter());
        }
        fPainter->Measure(text, bold, size, wrap, w, h);
    };
}

LinuxDialogs::Layout LinuxDialogs::ComputeLayout(int width, int height, const Measure& measure) const
{
    Layout layout;
    if (!fAlert) {
        return layout;
    }
    const float u = fPointScale;
    // The panel is 270 points wide, or the surface less 20 points if that is narrower, but at
    // least 60 points. At u = 2 a 640 pixel surface gives min(600, 540) = 540, and inner is 540 -
    // 64 = 476.
    const float panelWidth = std::max(60.0f * u, std::min((float)width - 20.0f * u, 270.0f * u));
    const float inner = panelWidth - 32.0f * u;
    float titleW = 0, titleH = 0, messageW = 0, messageH = 0;
    if (!fAlert->title.empty()) {
        measure(fAlert->title, true, kTitleSize * u, inner, titleW, titleH);
    }
    if (!fAlert->message.empty()) {
        measure(fAlert->message, false, kMessageSize * u, inner, messageW, messageH);
    }
    const size_t count = fAlert->labels.size();
    layout.stacked = count > 2;
    const float buttonHeight = 44.0f * u;
    const float buttonsHeight = count == 0 ? 0.0f : (layout.stacked ? (float)count : 1.0f) * buttonHeight;
    float textHeight = 20.0f * u + titleH + (titleH > 0 && messageH > 0 ? 6.0f * u : 0.0f) + messageH + 20.0f * u;
    // A panel taller than the surface gives up message lines, not buttons.
    const float maxHeight = (float)height - 20.0f * u;
    // With u = 1, height 200, a title of 20, a message of 150 and one button, the text takes 20 +
    // 20 + 6 + 150 + 20 = 216 and the total is 260. The limit is 180, so 80 comes off both the
    // message and the text block, leaving 70 and 136.
    if (textHeight + buttonsHeight > maxHeight) {
        const float over = textHeight + buttonsHeight - maxHeight;
        messageH = std::max(0.0f, messageH - over);
        textHeight = std::max(0.0f, textHeight - over);
    }
    const float panelHeight = textHeight + buttonsHeight;
    const float left = std::round(((float)width - panelWidth) / 2.0f);
    const float top = std::round(((float)height - panelHeight) / 2.0f);
    layout.panel = Rect(left, top, left + panelWidth, top + panelHeight);
    layout.textWidth = inner;
    float y = top + 20.0f * u;
    layout.title = Rect(left + 16.0f * u, y, left + 16.0f * u + inner, y + titleH);
    y += titleH + (titleH > 0 && messageH > 0 ? 6.0f * u : 0.0f);
    layout.message = Rect(left + 16.0f * u, y, left + 16.0f * u + inner, y + messageH);
    const float buttonsTop = top + textHeight;
    for (size_t i = 0; i < count; ++i) {
        if (layout.stacked) {
            const float by = buttonsTop + (float)i * buttonHeight;
            layout.buttons.push_back(Rect(left, by, left + panelWidth, by + buttonHeight));
        } else {
            const float bw = panelWidth / (float)count;
            const float bx = left + (float)i * bw;
            layout.buttons.push_back(Rect(bx, buttonsTop, bx + bw, buttonsTop + buttonHeight));
        }
    }
    return layout;
}

int LinuxDialogs::ButtonAt(double x, double y, int width, int height)
{
    if (!fAlert) {
        return -1;
    }
    const Layout layout = CurrentLayout(width, height);
    for (size_t i = 0; i < layout.buttons.size(); ++i) {
        const Rect& r = layout.buttons[i];
        // The far edges are excluded so that the border shared by two buttons belongs to one of
        // them: with buttons at 53 to 188 and 188 to 323, x = 188 hits the second.
        if (x >= r.xMin && x < r.xMax && y >= r.yMin && y < r.yMax) {
            return (int)i;
        }
    }
    return -1;
}

void LinuxDialogs::Paint(int width, int height)
{
    if (!IsModal()) {
        return;
    }
    if (!fPainter) {
        fPainter.reset(new LinuxDialogPainter());
    }
    LinuxDialogPainter& painter = *fPainter;
    painter.Begin(width, height);
    if (fAlert) {
        const Layout layout = CurrentLayout(width, height);
        const float u = fPointScale;
        painter.FillRect(Rect(0, 0, (float)width, (float)height), 0, 0, 0, 0.4f);
        painter.FillRect(layout.panel, 0.96f, 0.96f, 0.96f, 1.0f);
        painter.DrawText(fAlert->title, true, kTitleSize * u, layout.textWidth, layout.title, 0, 0, 0);
        painter.DrawText(fAlert->message, false, kMessageSize * u, layout.textWidth, layout.message, 0, 0, 0);
        for (size_t i = 0; i < layout.buttons.size(); ++i) {
            const Rect& r = layout.buttons[i];
            // The rule is one point thick but at least one pixel, so it stays visible at scales
            // below 1.
            painter.FillRect(Rect(r.xMin, r.yMin, r.xMax, r.yMin + std::max(1.0f, u)), 0.75f, 0.75f, 0.78f, 1.0f);
            if (!layout.stacked && i > 0) {
                painter.FillRect(Rect(r.xMin, r.yMin, r.xMin + std::max(1.0f, u), r.yMax), 0.75f, 0.75f, 0.78f, 1.0f);
            }
            float w = 0, h = 0;
            painter.Measure(fAlert->labels[i], false, kButtonSize * u, 0, w, h);
            const float cx = (r.xMin + r.xMax) / 2.0f;
            const float cy = (r.yMin + r.yMax) / 2.0f;
            // Only the corner is rounded to whole pixels; the measured width and height are kept
            // because DrawText clips to this rectangle. The size and wrap arguments must stay
            // equal to those of the Measure call above.
            const Rect label(std::round(cx - w / 2), std::round(cy - h / 2), std::round(cx - w / 2) + w,
                             std::round(cy - h / 2) + h);
            painter.DrawText(fAlert->labels[i], false, kButtonSize * u, 0, label, 0.0f, 0.48f, 1.0f);
        }
    }
    // Drawn after the alert, so when both show, the indicator's darker veil covers the alert as
    // well.
    if (fIndicatorVisible) {
        painter.FillRect(Rect(0, 0, (float)width, (float)height), 0, 0, 0, 0.7f);
        painter.DrawSpinner((float)width / 2.0f, (float)height / 2.0f, 18.0f * fPointScale);
    }
    painter.End();
}

} // namespace Vex
