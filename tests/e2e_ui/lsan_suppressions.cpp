// The widget test programs share one list of system-library leaks to leave out of the report.
#include "vornedlg/lsan_suppressions.cpp"  // NOLINT(bugprone-suspicious-include)
