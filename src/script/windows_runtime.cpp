// The C++ runtime that Wobblemere.asi carries inside it (libstdc++ is linked statically), put back
// when the DLL unloads, so that a host that loads and unloads scripts again and again does not
// collect the runtime's leftovers. Built into the Windows DLL only.
//
// libstdc++ allocates a pool for throwing exceptions when memory runs out (about 73 KiB) as the DLL
// starts, and never frees it: the heap is the process's, so each load would leave one pool behind.
// The runtime's own release function for it is __gnu_cxx::__freeres, declared in no header (it is
// there for leak checkers, which call it at exit). A static object's destructor calls it as the
// module unloads, after the script has been withdrawn; nothing throws after that point.

namespace __gnu_cxx {
void __freeres();
}  // namespace __gnu_cxx

namespace {

struct ReleaseRuntimeAtUnload {
    ~ReleaseRuntimeAtUnload() { __gnu_cxx::__freeres(); }
};
const ReleaseRuntimeAtUnload Release;

}  // namespace
