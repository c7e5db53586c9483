#include "platform/local_zone.h"
#include "platform/secret_memory.h"
#include "vornedlg/vorne_app.h"

int main(int argc, char** argv) {
  // Before any secret is read: a core dump would hold the file password and the access code.
  (void)KeepOutOfCoreDumps();
  (void)PinLocalTimeZone();
  CVorneApp app(argc, argv);
  return app.InitInstance();
}
