/// \file
/// A rendering context without a window or an X display: EGL on Mesa's surfaceless platform, with
/// desktop OpenGL in its compatibility profile (the same calls as in a GLUT window), drawing into
/// a framebuffer object of colour and depth renderbuffers.
#pragma once

#include <string>
#include <vector>

namespace quillmoor
{

/// An OpenGL context without a window or display, drawing into a framebuffer object.
class Offscreen_context
{
public:
  /// Creates the context and a width x height framebuffer (RGBA colour, 24-bit depth) and makes
  /// both current on this thread; the viewport covers the framebuffer. Fails with "cannot
  /// create an off-screen OpenGL context: REASON" when EGL or the driver refuses.
  Offscreen_context(int width, int height);
  Offscreen_context(const Offscreen_context&) = delete;
  Offscreen_context& operator=(const Offscreen_context&) = delete;
  /// Releases the framebuffer and the context (current or not).
  ~Offscreen_context();

  /// Gives the framebuffer a new size; its content is undefined until the next frame.
  void resize(int width, int height);
  /// The framebuffer's width and height in pixels.
  ///@{
  int width() const { return frame_width; }
  int height() const { return frame_height; }
  ///@}

  /// The framebuffer's pixels after glFinish, three bytes (R, G, B) each, rows from the top.
  std::vector<unsigned char> read_pixels() const;

  /// The renderer's name (GL_RENDERER), e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  std::string renderer() const;

private:
  void make_framebuffer();
  void release();
  void delete_framebuffer();

  void* display = nullptr; ///< EGLDisplay
  void* context = nullptr; ///< EGLContext
  unsigned int framebuffer = 0, color_buffer = 0, depth_buffer = 0;
  int frame_width = 0, frame_height = 0;
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Offscreen_context;
#endif
