#pragma once

#include <filesystem>

class SettingsStore;

// At start, the temporary files that writes interrupted by a crash or a kill left behind are
// removed from every folder the program writes: the settings folder, the data folders (their
// defaults and the ones the settings name), the folders of the files it remembers, and the
// folders RememberTemporaryFolder recorded. Returns how many were removed.
int RemoveAbandonedProgramTemporaries(const SettingsStore& store);

// Before a temporary file is made beside target in a folder of the user's (a printed
// certificate, an export): records the folder beside the settings, so that the next start finds
// a temporary that a kill left there. A record stays while the process that made it runs. False
// when it could not be recorded.
bool RememberTemporaryFolderOf(const SettingsStore& store, const std::filesystem::path& target);

// The same for a docking disk as it is loaded: its root holds the temporaries of its writes.
int RemoveAbandonedDiskTemporaries(const std::filesystem::path& diskRoot);
