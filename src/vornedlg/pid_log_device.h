#pragma once

#include <memory>

#include "model/product/detector_log_reader.h"
#include "vornedlg/datalog_device.h"

class ModelOperations;
class PidGas;

// Download Log and Clear Log of a photo-ionisation detector on its own link: sampling and
// event records first, then the datalog records newest first, decoded as session blocks.
std::shared_ptr<DatalogDownloadDevice> MakePidDownloadDevice(ModelOperations& models, PidGas& pid,
                                                             LogProgress progress);
std::unique_ptr<DatalogClearDevice> MakePidClearDevice(ModelOperations& models, PidGas& pid);
