#include <csignal>

// The library of a block, found on its run path. The copy built with LOADPATH_CRASHES
// crashes as it is loaded, as a broken copy earlier on the path would.
const char *loadPathTypeKey()
{
    return "loadpath";
}

#ifdef LOADPATH_CRASHES
namespace {
[[maybe_unused]] const int kCrash = [] {
    std::raise(SIGSEGV);
    return 0;
}();
} // namespace
#endif
