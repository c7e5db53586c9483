#pragma once

#include <filesystem>

class SettingsStore;

// At start, the temporary files that writes interrupted by a crash or a kill left behind are
// removed from every folder the program writes: the settings folder, the data folders (their
// defaults and the ones the settings name), and the folders of the files it remembers. Returns
// how many were removed.
int RemoveAbandonedProgramTemporaries(const SettingsStore& store);

// The same for a docking disk as it is loaded: its root holds the temporaries of its writes.
int RemoveAbandonedDiskTemporaries(const std::filesystem::path& diskRoot);
