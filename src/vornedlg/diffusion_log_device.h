#pragma once

#include <cstdint>
#include <memory>

#include "model/product/detector_log_reader.h"
#include "vornedlg/datalog_device.h"

class ModelOperations;
class MulDiffuGas;
class Product;

// Download Log and Clear Log of a diffusion multi-gas detector. On its own link the running
// mode is switched first (which opens the link); docked, the station's relay is switched to
// its channel. Event records come first, then the datalog records newest first, decoded as
// session blocks.
std::shared_ptr<DatalogDownloadDevice> MakeDiffusionDownloadDevice(ModelOperations& models, MulDiffuGas& diffusion,
                                                                   LogProgress progress);
std::shared_ptr<DatalogDownloadDevice> MakeDockedDiffusionDownloadDevice(ModelOperations& models, Product& station,
                                                                         std::uint32_t channel,
                                                                         MulDiffuGas& diffusion,
                                                                         LogProgress progress);
// The clear reports 0x120000 for a family-14 detector and 0x170000 for a family-22 one.
std::unique_ptr<DatalogClearDevice> MakeDiffusionClearDevice(ModelOperations& models, MulDiffuGas& diffusion);
std::unique_ptr<DatalogClearDevice> MakeDockedDiffusionClearDevice(ModelOperations& models, Product& station,
                                                                   std::uint32_t channel, MulDiffuGas& diffusion);
