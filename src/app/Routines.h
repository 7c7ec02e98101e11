// The routines of every subsystem, by the names the window definitions bind.
#pragma once

#include "ui/Routines.h"

const RoutineTable &MainWindowRoutines();
