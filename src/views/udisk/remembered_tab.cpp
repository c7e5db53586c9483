/*
 * Reads a tab index through member pointers; any negative value is replaced by 0.
 */
#include "views/udisk/remembered_tab.h"

#include "utils/kivrel/settings_store.h"

int RememberedTab(int (SettingsStore::*get)() const, bool (SettingsStore::*set)(int)) {
  SettingsStore& settings = GetSettingsStore();
  const int tab = (settings.*get)();
  if (tab >= 0) return tab;
  (settings.*set)(0);
  return 0;
}
