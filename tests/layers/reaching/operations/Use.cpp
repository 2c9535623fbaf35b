#include "firebird/Handle.h"
