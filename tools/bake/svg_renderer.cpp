/*
 * Renders an SVG document to PNG bytes in memory: librsvg parses it and draws it through cairo
 * onto an image surface, which cairo then encodes. Each library object is held by a unique_ptr
 * with its own deleter, so an early return releases what was made so far.
 */
#include "tools/bake/svg_renderer.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its font caches until the process ends, by design; that is not our leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace tl::bake {
namespace {

struct GObjectDeleter {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// Cairo may hand over the PNG in many pieces, so each call appends. The closure must point to a
// std::string.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

RasterResult Fail(std::string message) {
  RasterResult result;
  result.error = std::move(message);
  return result;
}

}  // namespace

RasterResult SvgRenderer::RenderPng(std::string_view svg, int width, int height) {
  if (width <= 0 || height <= 0) {
    return Fail("raster size must be above 0");
  }
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GObjectDeleter> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) {
    // The message is copied out before g_clear_error frees it.
    std::string message = error != nullptr ? error->message : "unreadable SVG";
    g_clear_error(&error);
    return Fail("SVG: " + message);
  }

  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  // Cairo reports failure through a surface in an error state rather than a null pointer, so the
  // status is what must be tested.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return Fail("cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " surface");
  }
  std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
  const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
  if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
    std::string message = error != nullptr ? error->message : "render failed";
    g_clear_error(&error);
    return Fail("SVG: " + message);
  }
  cairo_surface_flush(surface.get());

  RasterResult result;
  // On failure the partly filled result is dropped, and Fail returns a fresh one with no PNG
  // bytes.
  if (cairo_surface_write_to_png_stream(surface.get(), AppendToString, &result.png) != CAIRO_STATUS_SUCCESS) {
    return Fail("PNG encoding failed");
  }
  return result;
}

}  // namespace tl::bake
