// The platform's own HTTP request (MPlatform::NetworkRequest and
// NetworkDownload): one transfer on the platform's URL loader that collects
// the body and delivers exactly one "networkRequest" event to its listener.
// A download is written through a temporary file in the target's folder and
// renamed; a body that cannot be written is reported as a failure.
#pragma once

#include "Vex_URLLoader.h"

#include <functional>
#include <string>

struct lua_State;

namespace Vex {

class LuaResource;

class LinuxHTTPRequest : public URLLoader::Transfer {
public:
    // Reads the options table at optionsIndex (0 for none): "headers",
    // "body" (string or number) and "timeout" (seconds). Takes the listener.
    // filePath empty: the body becomes the event's response text.
    LinuxHTTPRequest(lua_State* L, const char* url, const char* method, LuaResource* listener, int optionsIndex,
                     const std::string& filePath);
    ~LinuxHTTPRequest() override;

    // Called once the request has ended (after its event), before it is retired.
    void SetOnEnd(std::function<void(LinuxHTTPRequest*)> onEnd) { fOnEnd = std::move(onEnd); }

    void Update(bool done, CURLcode result, const char* errorText) override;

private:
    static size_t OnData(char* data, size_t size, size_t count, void* self);
    void Deliver(CURLcode result, const char* errorText);

    std::string fUrl;
    LuaResource* fResource;
    std::string fData;
    std::string fFilePath;
    std::string fBody;
    curl_slist* fHeaders;
    char fErrorBuffer[CURL_ERROR_SIZE];
    std::function<void(LinuxHTTPRequest*)> fOnEnd;
};

} // namespace Vex
