#pragma once
// windows.h as the Windows-only tests use it: without the parts they do not need, and without the
// min and max macros that would hide std::min and std::max.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
