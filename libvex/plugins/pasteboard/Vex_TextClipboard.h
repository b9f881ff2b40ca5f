// The text clipboard under the pasteboard plug-in: the system's, when the
// platform has one (a window's), else one inside the process, empty at start.
// An empty text counts as no text.
#pragma once

#include <string>

namespace Tavrin {

class TextClipboard {
public:
    virtual ~TextClipboard() = default;

    virtual bool HasText() const = 0;
    // False (text left empty) when there is no text.
    virtual bool GetText(std::string& text) const = 0;
    virtual bool SetText(const std::string& text) = 0;
};

// The clipboard of a process without a system clipboard: one per process.
class ProcessTextClipboard : public TextClipboard {
public:
    static ProcessTextClipboard& Shared();

    bool HasText() const override { return !fText.empty(); }
    bool GetText(std::string& text) const override
    {
        text = fText;
        return !fText.empty();
    }
    bool SetText(const std::string& text) override
    {
        fText = text;
        return true;
    }

private:
    std::string fText;
};

} // namespace Tavrin
