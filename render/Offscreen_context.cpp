// Offscreen_context: the EGL display, configuration and context, and the framebuffer object.
#include "render/Offscreen_context.hpp"

#include "common/fail.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>

namespace quillmoor
{

namespace
{

// Pictures are bounded so that their byte count fits every index type on the way to a file.
const int largest_side = 16384;

void check_size(int width, int height)
{
  // The upper bound keeps an RGB picture within a signed 32-bit count: 16384 * 16384 * 3 =
  // 805306368 bytes, below 2147483647. Zero and negative sides fail here too, before they are
  // converted to unsigned sizes.
  if (width < 1 || height < 1 || width > largest_side || height > largest_side)
    quill_fail("the picture size %d x %d is outside 1 x 1 to %d x %d\n", width, height,
               largest_side, largest_side);
}

// Reads the error code of the latest EGL call on this thread. eglGetError also resets that code,
// so no other EGL call may come between the failing step and this one.
[[noreturn]] void egl_failure(const char* step)
{
  quill_fail("cannot create an off-screen OpenGL context: %s failed (EGL error 0x%x)\n", step,
             static_cast<unsigned>(eglGetError()));
}

} // namespace

// Builds in dependency order: display, API binding, configuration, context, then framebuffer. On
// return the context is current on the calling thread and its framebuffer is bound.
Offscreen_context::Offscreen_context(int width, int height)
{
  check_size(width, height);
  const auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_platform_display == nullptr)
    egl_failure("eglGetPlatformDisplayEXT");
  EGLDisplay egl_display =
      get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (egl_display == EGL_NO_DISPLAY)
    egl_failure("eglGetPlatformDisplayEXT");
  EGLint major = 0, minor = 0;
  if (eglInitialize(egl_display, &major, &minor) != EGL_TRUE)
    egl_failure("eglInitialize");
  // Stored only once initialisation has succeeded, because release() takes a null display to mean
  // that there is nothing to undo.
  display = egl_display;
  // From here a failure releases what exists before it leaves.
  struct Undo {
    // The destructor of Offscreen_context does not run for an object whose constructor did not
    // finish, so this guard calls release() in its place.
    Offscreen_context* self;
    bool armed = true;
    ~Undo()
    {
      if (armed)
        self->release();
    }
  } undo{this};
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
    egl_failure("eglBindAPI(EGL_OPENGL_API)");
  // The surfaceless platform offers pbuffer configurations only (the default asks for windows).
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                      EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // eglChooseConfig also returns EGL_TRUE when no configuration matches, so the count has to be
  // checked as well.
  if (eglChooseConfig(egl_display, config_attributes, &config, 1, &configs) != EGL_TRUE ||
      configs < 1)
    egl_failure("eglChooseConfig");
  // The compatibility profile keeps the fixed-function calls, such as the client arrays and
  // lighting that reset_mesh_draw_state() switches off.
  const EGLint context_attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                       EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  context = eglCreateContext(egl_display, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT) {
    context = nullptr;
    egl_failure("eglCreateContext");
  }
  // No surface is bound, so there is no default framebuffer to draw to; make_framebuffer()
  // supplies the target and needs this context current.
  if (eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    egl_failure("eglMakeCurrent");
  // Set before make_framebuffer(), which takes its storage and viewport sizes from these members.
  frame_width = width;
  frame_height = height;
  make_framebuffer();
  undo.armed = false;
}

Offscreen_context::~Offscreen_context()
{
  release();
}

// Can be called again without effect, since the first call leaves display null. GL objects are
// deleted only while their own context is current, as the GL calls would otherwise act on another
// context; the context is then unbound before it is destroyed.
void Offscreen_context::release()
{
  if (display == nullptr)
    return;
  if (context != nullptr) {
    if (eglGetCurrentContext() == context)
      delete_framebuffer();
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    context = nullptr;
  }
  // The display is shared by every context of the process: eglTerminate would end the others.
  display = nullptr;
}

void Offscreen_context::make_framebuffer()
{
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenRenderbuffers(1, &color_buffer);
  glBindRenderbuffer(GL_RENDERBUFFER, color_buffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, frame_width, frame_height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_buffer);
  glGenRenderbuffers(1, &depth_buffer);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_buffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, frame_width, frame_height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_buffer);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    quill_fail("cannot create an off-screen OpenGL context: the %d x %d framebuffer is "
               "incomplete (0x%x)\n",
               frame_width, frame_height, static_cast<unsigned>(status));
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // A context first made current without a surface starts with an empty viewport, and after
  // resize() the previous size would still apply.
  glViewport(0, 0, frame_width, frame_height);
}

void Offscreen_context::delete_framebuffer()
{
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (framebuffer != 0)
    glDeleteFramebuffers(1, &framebuffer);
  if (color_buffer != 0)
    glDeleteRenderbuffers(1, &color_buffer);
  if (depth_buffer != 0)
    glDeleteRenderbuffers(1, &depth_buffer);
  // Zeroed names mark the objects as gone, so a later call does not delete them again.
  framebuffer = color_buffer = depth_buffer = 0;
}

// Replaces the framebuffer, so the old picture is lost unless the size is unchanged. The context
// must be current.
void Offscreen_context::resize(int width, int height)
{
  check_size(width, height);
  if (width == frame_width && height == frame_height)
    return;
  delete_framebuffer();
  frame_width = width;
  frame_height = height;
  make_framebuffer();
}

std::vector<unsigned char> Offscreen_context::read_pixels() const
{
  glFinish();
  const std::size_t row = 3 * static_cast<std::size_t>(frame_width);
  std::vector<unsigned char> bottom_up(row * static_cast<std::size_t>(frame_height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // Rows are packed without padding: at width 5 a row is 15 bytes, which the default alignment of
  // 4 would stretch to 16 and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, frame_width, frame_height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<unsigned char> rgb(bottom_up.size());
  // OpenGL returns the bottom row first; the copy puts the top row first. With height 4, row 0
  // goes to row 3 and row 3 to row 0.
  for (int y = 0; y < frame_height; ++y)
    std::copy_n(bottom_up.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)),
                row,
                rgb.begin() + static_cast<std::ptrdiff_t>(
                                  row * static_cast<std::size_t>(frame_height - 1 - y)));
  return rgb;
}

std::string Offscreen_context::renderer() const
{
  // glGetString gives null on an error, from which a std::string must not be built; the answer is
  // then empty.
  const GLubyte* name = glGetString(GL_RENDERER);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

} // namespace quillmoor
