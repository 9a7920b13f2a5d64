/*
 * Turns each entry of CommandFiles.def into a registration call on one table.
 */
#include "app/commands/Commands.h"

#include "app/dispatch/CommandTable.h"

void RegisterAllCommands(TCommandTable& table)
{
#define OV_COMMAND_FILE(function) function(table);
#include "app/commands/CommandFiles.def"
#undef OV_COMMAND_FILE
}
