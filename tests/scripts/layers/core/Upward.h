#pragma once
// A core header that reaches up into the program: the check must name it.
#include "app/dispatch/Window.h"
