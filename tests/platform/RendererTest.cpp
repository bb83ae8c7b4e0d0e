/*
 * Checks the choice between Qt's default renderer and the software one, and the gathering of the
 * facts behind it. The first test feeds hand-made GraphicsFacts to Renderer::choose, so no display
 * or GPU is needed. The second points Renderer::probe at a made-up device folder and set
 * environment variables, then passes the result to choose, joining the two halves.
 */
#include "platform/Renderer.h"
#include "support/EnvVar.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {
// The starting point for each case: a GPU and direct rendering, which alone give Qt's default. A
// case then changes only the facts it is about.
GraphicsFacts gpu() {
  GraphicsFacts f;
  f.gpuDevice = true;
  f.serverDirect = true;
  return f;
}
}  // namespace

// Qt Quick's software renderer wherever OpenGL would be drawn by the CPU; Qt's default with a GPU.
TEST(Renderer, SoftwareWhereOpenGlWouldBeDrawnByTheCpu) {
  struct Case {
    const char* name;
    std::function<void(GraphicsFacts&)> change;
    SceneRenderer expected;
  };
  const Case cases[] = {
      {"a GPU with direct rendering", [](GraphicsFacts&) {}, SceneRenderer::qtDefault},
      {"no GPU device", [](GraphicsFacts& f) { f.gpuDevice = false; }, SceneRenderer::software},
      {"an X server without direct rendering (Xvfb, VNC)", [](GraphicsFacts& f) { f.serverDirect = false; },
       SceneRenderer::software},
      {"the NVIDIA driver, which brings its own GLX",
       [](GraphicsFacts& f) {
         // Without direct rendering the answer would be software, as in the case above; the nvidia
         // flag turns it back.
         f.serverDirect = false;
         f.nvidia = true;
       },
       SceneRenderer::qtDefault},
      {"not on X", [](GraphicsFacts& f) { f.serverDirect = std::nullopt; }, SceneRenderer::qtDefault},
      {"OpenGL forced to software", [](GraphicsFacts& f) { f.softwareGlForced = true; },
       SceneRenderer::software},
      {"asked for software", [](GraphicsFacts& f) { f.choice = "Software"; }, SceneRenderer::software},
      {"asked for OpenGL without a GPU",
       [](GraphicsFacts& f) {
         f.gpuDevice = false;
         // An explicit choice outranks the missing GPU, which by itself gives software.
         f.choice = "gl";
       },
       SceneRenderer::qtDefault},
      {"Qt's own setting wins over the guess",
       [](GraphicsFacts& f) {
         f.gpuDevice = false;
         f.qtChosen = true;
       },
       SceneRenderer::qtDefault},
      {"a camera, whose mirror draws only with OpenGL",
       [](GraphicsFacts& f) {
         f.gpuDevice = false;
         f.camera = true;
       },
       SceneRenderer::qtDefault},
      {"asked for software with a camera",
       [](GraphicsFacts& f) {
         f.camera = true;
         // The camera alone asks for Qt's default, so this shows that an explicit request outranks
         // it.
         f.choice = "software";
       },
       SceneRenderer::software},
      {"an unknown choice is ignored",
       [](GraphicsFacts& f) {
         f.gpuDevice = false;
         // With the choice ignored, the missing GPU decides. Taking the unknown word for a request
         // for OpenGL would give Qt's default instead.
         f.choice = "vulkan";
       },
       SceneRenderer::software},
  };
  for (const Case& c : cases) {
    GraphicsFacts f = gpu();
    c.change(f);
    const RendererChoice choice = Renderer::choose(f);
    EXPECT_EQ(choice.renderer, c.expected) << c.name;
    EXPECT_FALSE(choice.reason.isEmpty()) << c.name;
  }
}

TEST(Renderer, ProbeFindsRenderNodesAndTheEnvironment) {
  TempHome home;
  const QString dev = home.path() + "/dev";
  QDir().mkpath(dev + "/dri");
  EnvVar qt("QT_QUICK_BACKEND", QByteArray());
  EnvVar rhi("QSG_RHI_BACKEND", QByteArray());
  EnvVar gallium("GALLIUM_DRIVER", QByteArray());
  GraphicsFacts f;
  {
    // The block ends this variable's life before the second probe. A request for software still in
    // force there would outrank the camera and change the last expectation.
    EnvVar choice("QUILLMAREN_RENDERER", "software");
    f = Renderer::probe(dev);
    // The dri folder exists but is empty: the folder alone does not count as a GPU.
    EXPECT_FALSE(f.gpuDevice);
    EXPECT_FALSE(f.camera);
    EXPECT_EQ(f.choice, "software");
  }

  // Ordinary empty files stand in for the devices, so the probe has to find them without needing
  // real device nodes.
  QFile node(dev + "/dri/renderD128");
  ASSERT_TRUE(node.open(QIODevice::WriteOnly));
  node.close();
  QFile camera(dev + "/video0");
  ASSERT_TRUE(camera.open(QIODevice::WriteOnly));
  camera.close();
  EnvVar forced("LIBGL_ALWAYS_SOFTWARE", "1");
  f = Renderer::probe(dev);
  EXPECT_TRUE(f.gpuDevice);
  EXPECT_TRUE(f.camera);
  EXPECT_TRUE(f.softwareGlForced);
  // Forced software OpenGL alone would give the software renderer; the camera found by the probe
  // outranks it.
  EXPECT_EQ(Renderer::choose(f).renderer, SceneRenderer::qtDefault);
}
