#pragma once
// Precompiled for widget code.
#include "pch_core.h"
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
