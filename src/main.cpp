#include "vornedlg/vorne_app.h"

int main(int argc, char** argv) {
  CVorneApp app(argc, argv);
  return app.InitInstance();
}
