#pragma once

class AppRegistry;
class Prompt;
class QWidget;

// At start, before the settings are opened: when the file password is missing beside the
// enciphered settings, is not of the form the program makes, or opens none of those settings,
// tells the user (and the log) where to put it back and asks whether to start anew. Nothing is changed unless the user
// chooses to start anew (a new password; the settings store then keeps the old files aside).
// False when the user chose to quit so as to put the password back first.
bool SettleFilePassword(Prompt& prompt, QWidget* parent, AppRegistry& registry);
