#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::printf("Quillmaren %s: a status island for developers' agents, builds and devices.\n",
              QUILLMAREN_VERSION);
  std::printf("The desktop shell is not built yet; this build only holds its foundation.\n");
  return 0;
}
