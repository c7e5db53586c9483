#pragma once

class SettingsStore;

// The tab index kept under a settings key; a key not yet in the settings is stored as 0 and
// read as 0.
int RememberedTab(int (SettingsStore::*get)() const, bool (SettingsStore::*set)(int));
