#pragma once
// A main window that does nothing: dialogs and frames under measurement run without one.

#include "MainServices.h"

using TBenchHost = TDetachedMainServices;
