/*
 * Brackets work on a docked instrument between opening and closing the station's link, and records
 * in a RelayOutcome how far it got. The worker form hands its body through the same bracket, so
 * both keep one order of steps.
 */
#include "vornedlg/relay_sequence.h"

#include <glog/logging.h>

#include "vornedlg/model_operations.h"

RelayOutcome RunThroughStation(ModelOperations& models, Product& station, std::uint32_t channel,
                               RelayAccept accept, const std::function<bool()>& operation) {
  RelayOutcome outcome;
  outcome.opened = models.OpenPort(station);
  if (!outcome.opened) return outcome;
  models.SetRelayOff(station);
  models.Wait(station, kRelaySettleTime);
  outcome.relayAnswer = models.SetRelayOn(station, channel);
  // An answer of 2 passes under kNonZero but not under kExactlyOne; 0 fails both.
  outcome.switched = accept == RelayAccept::kExactlyOne ? outcome.relayAnswer == 1 : outcome.relayAnswer != 0;
  if (outcome.switched) {
    outcome.result = operation();
    if (models.SetRelayOff(station) == 0) LOG(INFO) << "stop relay failed";
  }
  models.ClosePort(station);
  return outcome;
}

RelayOutcome RunWorkerThroughStation(ModelOperations& models, Product& station, std::uint32_t channel,
                                     RelayAccept accept, std::stop_token stop,
                                     const std::function<void(std::stop_token)>& body) {
  RelayOutcome outcome = RunThroughStation(models, station, channel, accept, [&] {
    body(stop);
    return true;
  });
  // A link that did not open also leaves switched false, so body runs exactly once, above or here.
  if (!outcome.switched) {
    std::stop_source refused;
    refused.request_stop();
    body(refused.get_token());
  }
  return outcome;
}
