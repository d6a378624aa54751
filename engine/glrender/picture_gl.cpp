/*
 * Copies the window's pixels into an offscreen framebuffer and back with blits. Take has Make
 * build the framebuffer when there is none or the size has changed, then blits window to picture;
 * Put blits the other way with the same size and buffer mask. Both leave the window's framebuffer
 * bound, so later drawing lands there. A failed copy sets unavailable_, after which Take returns
 * false at once and Put, having no framebuffer, does nothing.
 */
#include "engine/glrender/picture_gl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdlib>

#include "engine/core/logging.h"

namespace Zarnith {

// The framebuffer-object calls, which OpenGL 1.x headers do not bind.
struct ScreenPicture::Gl {
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;

  bool Load() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const bool core = version && std::atoi(version) >= 3;
    // A driver may hand out an address for a function it does not support, so a non-null pointer
    // alone proves nothing. Version "2.1" reads as 2 and needs the extension; "4.6" does not.
    if (!core && !SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) return false;
    return Get(GenFramebuffers, "glGenFramebuffers") && Get(DeleteFramebuffers, "glDeleteFramebuffers") &&
           Get(BindFramebuffer, "glBindFramebuffer") &&
           Get(FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           Get(CheckFramebufferStatus, "glCheckFramebufferStatus") &&
           Get(GenRenderbuffers, "glGenRenderbuffers") && Get(DeleteRenderbuffers, "glDeleteRenderbuffers") &&
           Get(BindRenderbuffer, "glBindRenderbuffer") && Get(RenderbufferStorage, "glRenderbufferStorage") &&
           Get(BlitFramebuffer, "glBlitFramebuffer");
  }

  template <class F>
  static bool Get(F& f, const char* name) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return f != nullptr;
  }
};

namespace {

// Errors left by earlier calls would be taken for the copy's own.
void ClearErrors() {
  // The limit ends the loop even if glGetError keeps reporting an error.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// The renderbuffer format whose depth a blit copies from a window of these bits; 0 for none
// that matches.
GLenum DepthFormat(GLint depth, GLint stencil) {
  // A depth blit needs equal formats on both sides: 24 bits with stencil takes the packed format,
  // while 16 bits with stencil gives 0 and Make fails.
  if (depth == 24) return stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
  if (stencil) return 0;
  if (depth == 16) return GL_DEPTH_COMPONENT16;
  if (depth == 32) return GL_DEPTH_COMPONENT32;
  return 0;
}

}  // namespace

// Frees only the function table. The OpenGL names must go through Release earlier, while the
// context is current.
ScreenPicture::~ScreenPicture() { delete gl_; }

bool ScreenPicture::Make(uint32_t w, uint32_t h) {
  if (!gl_) {
    gl_ = new Gl;
    if (!gl_->Load()) return false;
  }
  GLint samples = 0, depth = 0, stencil = 0, window = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
  // Whatever is bound here counts as the window, so this must be read before the picture's own
  // framebuffer is bound.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &window);
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  if (samples > 0) return false;
  const GLenum depth_format = DepthFormat(depth, stencil);
  if (depth > 0 && !depth_format) return false;
  window_fbo_ = window;
  mask_ = GL_COLOR_BUFFER_BIT | (depth > 0 ? GL_DEPTH_BUFFER_BIT : 0);

  GLuint fbo = 0, colour = 0, depth_rb = 0;
  gl_->GenFramebuffers(1, &fbo);
  // Each name is stored as soon as it exists, so that Release can delete it if a later step fails.
  fbo_ = fbo;
  gl_->GenRenderbuffers(1, &colour);
  colour_ = colour;
  gl_->BindRenderbuffer(GL_RENDERBUFFER, colour);
  gl_->RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(w), GLsizei(h));
  if (depth > 0) {
    gl_->GenRenderbuffers(1, &depth_rb);
    depth_ = depth_rb;
    gl_->BindRenderbuffer(GL_RENDERBUFFER, depth_rb);
    gl_->RenderbufferStorage(GL_RENDERBUFFER, depth_format, GLsizei(w), GLsizei(h));
  }
  gl_->BindRenderbuffer(GL_RENDERBUFFER, 0);
  gl_->BindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  if (depth > 0) {
    // The packed format fills both attachment points, but mask_ leaves stencil out, so stencil is
    // not copied.
    const GLenum point = stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, depth_rb);
  }
  const bool complete = gl_->CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Bound again before the result is returned, so a failure also leaves drawing directed at the
  // window.
  gl_->BindFramebuffer(GL_FRAMEBUFFER, GLuint(window_fbo_));
  w_ = w;
  h_ = h;
  return complete;
}

bool ScreenPicture::Take(uint32_t w, uint32_t h) {
  if (unavailable_ || w == 0 || h == 0) return false;
  ClearErrors();
  if (!fbo_ || w != w_ || h != h_) {
    Release();
    if (!Make(w, h)) {
      ZN_LOG("RENDERER", "Scenery pictures are not kept: this context cannot copy its window");
      Release();
      unavailable_ = true;
      return false;
    }
  }
  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(window_fbo_));
  gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  // Depth can only be blitted with GL_NEAREST; the rectangles are equal, so nothing is scaled.
  gl_->BlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), mask_, GL_NEAREST);
  gl_->BindFramebuffer(GL_FRAMEBUFFER, GLuint(window_fbo_));
  // Errors were cleared before Make, so one raised while allocating storage counts here too.
  if (glGetError() != GL_NO_ERROR) {
    ZN_LOG("RENDERER", "Scenery pictures are not kept: the driver refused the copy");
    Release();
    unavailable_ = true;
    return false;
  }
  return true;
}

void ScreenPicture::Put() {
  if (!fbo_) return;
  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(window_fbo_));
  gl_->BlitFramebuffer(0, 0, GLint(w_), GLint(h_), 0, 0, GLint(w_), GLint(h_), mask_, GL_NEAREST);
  gl_->BindFramebuffer(GL_FRAMEBUFFER, GLuint(window_fbo_));
}

void ScreenPicture::Release() {
  if (!gl_) return;
  if (fbo_) gl_->DeleteFramebuffers(1, &fbo_);
  if (colour_) gl_->DeleteRenderbuffers(1, &colour_);
  if (depth_) gl_->DeleteRenderbuffers(1, &depth_);
  // Zero names make Put a no-op and the next Take call Make; gl_ stays, so the functions are not
  // looked up again.
  fbo_ = colour_ = depth_ = 0;
  w_ = h_ = 0;
}

}  // namespace Zarnith
