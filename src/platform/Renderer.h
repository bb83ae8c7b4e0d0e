#pragma once
#include <QString>
#include <optional>

// Which scene renderer the windows use. Without a GPU driver, OpenGL is drawn by the CPU through a
// software rasteriser that costs far more memory than Qt Quick's own software renderer.
enum class SceneRenderer { qtDefault, software };

struct GraphicsFacts {
  QString choice;                 // QUILLMAREN_RENDERER: "software", "gl", or empty
  bool qtChosen = false;          // QT_QUICK_BACKEND or QSG_RHI_BACKEND names a renderer already
  bool softwareGlForced = false;  // LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER a software one
  bool gpuDevice = false;         // a DRM render node or the proprietary NVIDIA device
  bool nvidia = false;
  bool camera = false;  // a video device: the camera mirror draws video only through the GPU renderer
  std::optional<bool> serverDirect;  // the X server offers direct rendering (DRI3 or DRI2); none: not X
};

struct RendererChoice {
  SceneRenderer renderer = SceneRenderer::qtDefault;
  QString reason;
};

namespace Renderer {
RendererChoice choose(const GraphicsFacts& facts);
// Reads the environment, /dev and the X server named by DISPLAY.
GraphicsFacts probe(const QString& devRoot = QStringLiteral("/dev"));
}  // namespace Renderer
