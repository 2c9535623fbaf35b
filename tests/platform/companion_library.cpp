// Two test libraries: one that another imports (as the Firebird client imports the C runtime kept
// in its own folder), and the importer (built with COMPANION_IMPORTER).
#ifdef COMPANION_IMPORTER
extern "C" __declspec(dllimport) int CompanionValue();
extern "C" __declspec(dllexport) int ImporterValue() { return CompanionValue() + 1; }
#else
extern "C" __declspec(dllexport) int CompanionValue() { return 41; }
#endif
