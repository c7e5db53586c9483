#pragma once

#include <atomic>

// The process-wide count of running device operations. Search, read, write, download and
// disk-load workers raise and lower it from their own threads; the main window reads it to
// decide which buttons a user may press.
std::atomic<int>& BusyCounter();
