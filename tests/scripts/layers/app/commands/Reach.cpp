// A command that reaches into the main window's own headers.
#include "app/mainwindow/Form.h"
#include "app/shared/Names.h"
