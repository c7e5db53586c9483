/*
 * Describes this view to the shared configuration page through a traits object, which the
 * constructors pass to the base class before showing the user row.
 */
#include "views/multi_gas/dlg_gx900_cfg.h"

#include "utils/kivrel/settings_store.h"

CMultiGasCfgPage::Traits CDlgGX900Cfg::GX900Traits(bool factoryMode) {
  Traits traits;
  traits.sensorPages = 6;
  traits.hasSummary = true;
  traits.userProductModel = 11;
  traits.userNameLength = 63;
  traits.languageById = true;
  traits.sensorLayoutModel = 11;
  traits.generalControls = {1202, 1246, 1249, 1049, 1252, 1257, 1222, 1223, 1143, 1224, 1101, 1070, 1019, 1230,
                            1159, 1152, 1154, 1153, 1155, 1243, 1240, 1244, 1245, 1241, 1228, 1065, 1291};
  traits.factoryMode = factoryMode;
  return traits;
}

// The factory setting is read from the store here, once; the other constructor takes it as an
// argument.
CDlgGX900Cfg::CDlgGX900Cfg(QWidget* parent) : CDlgGX900Cfg(parent, GetSettingsStore().GetFactoryMode()) {}

CDlgGX900Cfg::CDlgGX900Cfg(QWidget* parent, bool factoryMode) : CMultiGasCfgPage(GX900Traits(factoryMode), parent) {
  ShowUserRow(true);
}
