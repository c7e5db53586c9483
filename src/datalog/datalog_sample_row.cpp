/*
 * Gathers one sample from the columns into the caller's buffer; the returned row views that
 * buffer, so reusing it overwrites the earlier row's triples.
 */
#include "datalog/datalog_sample_row.h"

DatalogSampleRow SampleRowAt(const DatalogSampleColumns& samples, std::size_t k,
                             std::vector<DatalogValueTriple>& buffer) {
  const std::size_t channels = samples.ChannelCount();
  buffer.resize(channels);
  const bool exposure = samples.HasExposure();
  for (std::size_t c = 0; c < channels; ++c) {
    // Integers above 16777216 may be rounded by the float.
    buffer[c].reading = static_cast<float>(samples.Value(k, c));
    buffer[c].twa = exposure ? samples.Twa(k, c) : 0;
    buffer[c].stel = exposure ? samples.Stel(k, c) : 0;
  }
  return DatalogSampleRow{samples.Time(k), samples.Flag(k), buffer};
}
