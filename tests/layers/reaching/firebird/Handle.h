#pragma once
#include <ibase.h>
