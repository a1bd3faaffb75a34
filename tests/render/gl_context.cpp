// Every test of this program runs with a current OpenGL context: an 800 x 800 window opened by
// OpenGL_drawer::init_opengl, with the demo's fixed state. The display comes from the test
// command (a private Xvfb when none is set). Forked children must not draw: they share the
// parent's connection and driver, without the driver's threads.
#include "render/OpenGL_drawer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace
{

pid_t context_owner = 0;

// A forked child (the failure checks run statements in one) shares the parent's X connection
// and driver state. GLUT's exit handler would close that display from the child, which crashes
// the driver there and breaks the connection of the parent. Registered after GLUT's, this runs
// first and ends a child with its status at once, after flushing its output.
void end_forked_child_quietly(int status, void*)
{
  if (getpid() == context_owner)
    return;
  fflush(nullptr);
  _exit(status);
}

// Leak checks suppress what the OpenGL driver keeps until exit by library name, but the
// driver is unloaded before the check runs, which leaves its frames nameless. Pinning every
// loaded driver keeps the names.
void keep_drivers_loaded()
{
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (strstr(info->dlpi_name, "_dri.so") != nullptr)
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

} // namespace

// LeakSanitizer takes a driver's dynamic TLS block that happens to start 16 bytes into a page for
// an old glibc layout, reads a bogus range from before it and crashes in its scan at exit; whether
// it does depends only on the heap layout of the test. Thread-local storage is therefore not
// scanned. That can only add reports, never hide a leak; the one block it then reports, glibc's
// scope list for dlopen, is suppressed.
extern "C" const char* __lsan_default_options()
{
  return "use_tls=0";
}
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:add_to_global_resize\n";
}

namespace
{

class Gl_context : public ::testing::Environment
{
public:
  void SetUp() override
  {
    static char program[] = "test_render";
    static char* argv[] = {program, nullptr};
    Navigator_tool tool;
    tool.set_screen_size(800, 800);
    drawer.init_opengl(1, argv, tool);
    keep_drivers_loaded();
    context_owner = getpid();
    on_exit(end_forked_child_quietly, nullptr);
  }

private:
  OpenGL_drawer drawer;
};

::testing::Environment* const gl_context = ::testing::AddGlobalTestEnvironment(new Gl_context);

} // namespace
