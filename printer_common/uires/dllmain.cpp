// The settings-UI libraries carry resources only; the system still calls an
// entry point when it maps one as a DLL, and every call succeeds.
extern "C" int DllMain(void* /*instance*/, unsigned long /*reason*/, void* /*reserved*/) { return 1; }
