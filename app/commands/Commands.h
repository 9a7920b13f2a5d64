#pragma once

class TCommandTable;

// The registration functions of the command files (see CommandFiles.def).
#define OV_COMMAND_FILE(function) void function(TCommandTable& table);
#include "app/commands/CommandFiles.def"
#undef OV_COMMAND_FILE

// Registers every command of every command file; the dispatcher calls it
// when it is made. Throws std::logic_error when two files take one id or a
// file registers an id with the wrong entry point.
void RegisterAllCommands(TCommandTable& table);
