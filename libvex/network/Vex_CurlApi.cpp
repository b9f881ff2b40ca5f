/*
 * Loads libcurl at run time and collects its functions in a table of pointers. Curl() builds the
 * table on its first call and returns the same one afterwards. A missing library or symbol prints
 * a message and aborts the process, so callers need not test the pointers.
 */
#include "Vex_CurlApi.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace Vex {

namespace {

template <typename T>
void Resolve(void* handle, const char* name, T& function)
{
    // T comes from the table's field, so nothing checks that the name in the string fits that
    // field's signature.
    function = reinterpret_cast<T>(dlsym(handle, name));
    if (!function) {
        fprintf(stderr, "playshell: %s not found in libcurl\n", name);
        abort();
    }
}

CurlApi Load()
{
    // RTLD_NOW makes unresolved symbols fail here, not at a later call. The handle stays open
    // because the pointers depend on it.
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        fprintf(stderr, "playshell: %s\n", dlerror());
        abort();
    }
    CurlApi api;
    Resolve(handle, "curl_easy_cleanup", api.easy_cleanup);
    Resolve(handle, "curl_easy_getinfo", api.easy_getinfo);
    Resolve(handle, "curl_easy_init", api.easy_init);
    Resolve(handle, "curl_easy_setopt", api.easy_setopt);
    Resolve(handle, "curl_easy_strerror", api.easy_strerror);
    Resolve(handle, "curl_easy_unescape", api.easy_unescape);
    Resolve(handle, "curl_free", api.free);
    Resolve(handle, "curl_global_init", api.global_init);
    Resolve(handle, "curl_multi_add_handle", api.multi_add_handle);
    Resolve(handle, "curl_multi_cleanup", api.multi_cleanup);
    Resolve(handle, "curl_multi_info_read", api.multi_info_read);
    Resolve(handle, "curl_multi_init", api.multi_init);
    Resolve(handle, "curl_multi_perform", api.multi_perform);
    Resolve(handle, "curl_multi_poll", api.multi_poll);
    Resolve(handle, "curl_multi_remove_handle", api.multi_remove_handle);
    Resolve(handle, "curl_slist_append", api.slist_append);
    Resolve(handle, "curl_slist_free_all", api.slist_free_all);
    Resolve(handle, "curl_url", api.url);
    Resolve(handle, "curl_url_cleanup", api.url_cleanup);
    Resolve(handle, "curl_url_get", api.url_get);
    Resolve(handle, "curl_url_set", api.url_set);
    return api;
}

} // namespace

const CurlApi& Curl()
{
    static const CurlApi sApi = Load();
    return sApi;
}

} // namespace Vex
