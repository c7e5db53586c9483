#pragma once

class AppRegistry;
class Prompt;
class QWidget;

// At start: tells the user when the program's settings file cannot be read (too large,
// unreadable), naming the file and the copy kept aside, since no setting is saved until the
// file is repaired or removed. True when the user was told.
bool TellIfRegistryUnreadable(Prompt& prompt, QWidget* parent, const AppRegistry& registry);
