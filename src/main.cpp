#include <glog/logging.h>

#include "utils/kivrel/log_setup.h"
#include "version.h"

int main() {
  LogSetup logSetup("KivrelDorod");
  LOG(INFO) << "Start V" << kProductVersion;
  LOG(INFO) << "Exit V" << kProductVersion;
  return 0;
}
