#pragma once

#include "support/glog_capture.h"

// The model tests' name for the shared log capture.
using LogLines = GlogCapture;
