// Linked into the executables of sanitizer builds: the GL driver, its shader
// compiler, fontconfig and GTK with WebKit (web views) keep process-lifetime allocations that the leak
// checker would otherwise report at exit; libvorbis loses a codec set-up
// when the sound library gives up on a damaged Ogg file. Leaks in our own
// code still fail.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa\n"
           "leak:libglapi\n"
           "leak:libGLESv2\n"
           "leak:libfontconfig\n"
           "leak:libSDL2\n"
           "leak:libX11\n"
           "leak:libdbus\n"
           "leak:libvorbis\n"
           "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libwebkit2gtk\n"
           "leak:libjavascriptcoregtk\n"
           "leak:libgobject-2.0\n"
           "leak:libglib-2.0\n"
           "leak:libgio-2.0\n";
}

#ifdef PLAYSHELL_NO_LEAK_CHECK
// The software rasteriser's JIT-compiled code allocates through frames the
// unwinder cannot walk, so those allocations cannot be matched by a
// suppression: the game executable runs without the leak check (the engine's
// own tests keep it).
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#else
// The leak check's thread walk reads every thread's dynamic TLS blocks; a
// block of a library the GL driver loaded and let go of can be unmapped by
// then, and the walk crashed at exit now and then. Dynamic TLS is not walked.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif
