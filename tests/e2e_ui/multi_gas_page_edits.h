#pragma once

// What the window tests of the pumped multi-gas views (GX900, RQ130) edit alike on their
// configuration page, the requests a Write sends for it and what a Read brings back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <cstdint>
#include <string>
#include <vector>

#include "vornedlg/vorne_ids.h"

namespace multi_gas_page_edits {

// Password 4321, backlight off, LCD contrast 70, the third language (Traditional Chinese, id 2),
// LED on and buzzer off.
template <class Rig>
void EditSharedSettings(Rig& g) {
  g.template Id<QLineEdit>(1049)->setText("4321");
  g.template Id<QRadioButton>(1243)->setChecked(true);  // backlight off
  g.template Id<QSlider>(1225)->setValue(70);
  g.template Id<QComboBox>(1101)->setCurrentIndex(2);  // Traditional Chinese, id 2
  g.template Id<QCheckBox>(1202)->setChecked(true);
  g.template Id<QCheckBox>(1222)->setChecked(false);
}

// The backlight, contrast and language requests of those edits.
template <class Rig>
void ExpectSharedSettingRequests(Rig& g) {
  EXPECT_EQ(g.Requests("010C"), std::vector<std::string>{"02"});
  EXPECT_EQ(g.Requests("010E"), std::vector<std::string>{"46"});
  EXPECT_EQ(g.Requests("0110"), std::vector<std::string>{"02"});
}

// The password and the contrast cleared on the page, then a Read (its status text readText):
// the edits as the instrument keeps them.
template <class Rig>
void ExpectSharedSettingsReadBack(Rig& g, const char* readText) {
  g.template Id<QLineEdit>(1049)->setText("");
  g.template Id<QSlider>(1225)->setValue(0);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), readText);
  EXPECT_EQ(g.template Id<QLineEdit>(1049)->text(), "4321");
  EXPECT_TRUE(g.template Id<QRadioButton>(1243)->isChecked());
  EXPECT_EQ(g.template Id<QSlider>(1225)->value(), 70);
  std::uint8_t language = 0;
  EXPECT_TRUE(g.view->Config()->GetLanguage(language));
  EXPECT_EQ(language, 2);
  EXPECT_TRUE(g.template Id<QCheckBox>(1202)->isChecked());
  EXPECT_FALSE(g.template Id<QCheckBox>(1222)->isChecked());
}

// The simulator's radio is a single-channel module (type 5) whose list offers "CH1" only, set
// to channel 11: the page shows that channel, a template keeps it and a Write sends no other.
template <class Rig>
void ExpectHeldChannel(Rig& g) {
  auto* channel = g.template Id<QComboBox>(1323);
  EXPECT_EQ(channel->currentText().toStdString(), "CH11");
  for (const std::string& data : g.Requests("009B")) EXPECT_EQ(data.substr(data.size() - 2), "0B") << data;
}

// What a test changes on the page after saving a template, for the load to give back.
template <class Rig>
void ChangeAfterSave(Rig& g) {
  g.template Id<QLineEdit>(1049)->setText("4321");
  g.template Id<QSlider>(1225)->setValue(5);
  g.template Id<QCheckBox>(1222)->setChecked(!g.template Id<QCheckBox>(1222)->isChecked());
}

}  // namespace multi_gas_page_edits
