// Everything is inline in the header; this file gives the library a source of its own.
#include "support/RecordingConsole.h"
