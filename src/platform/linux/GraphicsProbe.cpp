/*
 * Decides whether Qt Quick draws with Qt's default renderer or its software one. probe() collects
 * facts from environment variables, device nodes under devRoot and, when built with XCB, the X
 * server; choose() maps those facts to a renderer and a reason. choose() looks at nothing but its
 * argument, so a fact it needs has to be gathered in probe() first.
 */
#include "platform/Renderer.h"

#include <QDir>
#include <QFileInfo>

#ifdef QM_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace {
bool truthy(const QByteArray& v) {
  return !v.isEmpty() && v != "0" && v.toLower() != "false";
}

#ifdef QM_HAVE_XCB
// No value means the server could not be asked, which choose() treats differently from a definite
// false.
std::optional<bool> serverDirect() {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return std::nullopt;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    // A failed xcb_connect still returns an object that has to be released.
    if (c) xcb_disconnect(c);
    return std::nullopt;
  }
  auto has = [c](const char* name) {
    const xcb_query_extension_cookie_t cookie = xcb_query_extension(c, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> r(
        xcb_query_extension_reply(c, cookie, nullptr), &std::free);
    return r && r->present;
  };
  const bool direct = has("DRI3") || has("DRI2");
  xcb_disconnect(c);
  return direct;
}
#else
std::optional<bool> serverDirect() {
  return std::nullopt;
}
#endif
}  // namespace

namespace Renderer {

// The first matching rule wins, so the order is the priority; an unrecognised choice falls through
// to the detected facts.
RendererChoice choose(const GraphicsFacts& f) {
  const QString choice = f.choice.trimmed().toLower();
  if (choice == QLatin1String("software")) return {SceneRenderer::software, QStringLiteral("asked for")};
  if (choice == QLatin1String("gl") || choice == QLatin1String("opengl"))
    return {SceneRenderer::qtDefault, QStringLiteral("asked for")};
  if (f.qtChosen) return {SceneRenderer::qtDefault, QStringLiteral("Qt's own setting")};
  // Qt Quick's software renderer draws no video: where the camera mirror can show, keep OpenGL.
  if (f.camera) return {SceneRenderer::qtDefault, QStringLiteral("a camera for the mirror")};
  if (f.softwareGlForced) return {SceneRenderer::software, QStringLiteral("OpenGL is forced to software")};
  if (!f.gpuDevice) return {SceneRenderer::software, QStringLiteral("no GPU device")};
  // An empty optional does not equal false, so an unanswered question goes on to the default
  // renderer.
  if (f.serverDirect == false && !f.nvidia)
    return {SceneRenderer::software, QStringLiteral("the X server offers no direct rendering")};
  return {SceneRenderer::qtDefault, QStringLiteral("GPU present")};
}

GraphicsFacts probe(const QString& devRoot) {
  GraphicsFacts f;
  f.choice = qEnvironmentVariable("QUILLMAREN_RENDERER");
  f.qtChosen =
      !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
  const QByteArray gallium = qgetenv("GALLIUM_DRIVER").toLower();
  f.softwareGlForced = truthy(qgetenv("LIBGL_ALWAYS_SOFTWARE")) || gallium == "llvmpipe" ||
                       gallium == "softpipe" || gallium == "swrast";
  f.nvidia = QFileInfo::exists(devRoot + QStringLiteral("/nvidiactl"));
  f.camera = !QDir(devRoot).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files).isEmpty();
  f.gpuDevice = f.nvidia || !QDir(devRoot + QStringLiteral("/dri"))
                                 .entryList({QStringLiteral("renderD*")},
                                            QDir::System | QDir::Files | QDir::NoDotAndDotDot)
                                 .isEmpty();
  // A set choice, Qt's own setting, forced software or a missing GPU spares the connection to the
  // X server.
  if (f.choice.isEmpty() && !f.qtChosen && !f.softwareGlForced && f.gpuDevice)
    f.serverDirect = serverDirect();
  return f;
}

}  // namespace Renderer
